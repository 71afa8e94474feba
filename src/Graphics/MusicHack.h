#pragma once
// Unit MusicHack: TMusicHackForm, a tiny extra top-level window beside a
// browser form. It carries the suite's fixed title "KivNetMusic" for whoever
// looks windows up by title, has no task-bar entry (a tool window) and hands
// every activation it gets on to its target, the browser form; deactivation
// leaves the active window alone.
//
// Ownership: the target is not owned; it is held by its window handle, so a
// target that goes leaves nothing to follow.
// Thread: main thread.

#include "Graphics/Forms.h"

class TMusicHackForm : public TForm {
public:
    // The stored form: no border, stay on top, caption "KivNetMusic", client
    // 536 x 64, green; a tool window.
    explicit TMusicHackForm(TComponent* owner);

    // The form whose window takes the activation; nullptr none.
    void SetActivateTarget(TForm* target);
    Platform::TWindowHandle ActivateTarget() const { return m_ActivateTarget; }

protected:
    void WndProc(Platform::TMessage& message, bool& handled) override;

private:
    Platform::TWindowHandle m_ActivateTarget = 0;
};
