// TVirtualMusicForm: type-ahead. Typed characters collect in JumpText, shown
// after the title in pane A's header; a number selects the n-th entry (of the
// current group, or the n-th row of the active list), any other text the
// first group whose name starts with it. The entry is acted on at once when
// no further digit could change it, else when the time-out falls due.
//
// Timers: the time-out (JumpTimeout) and the end of a committed number's
// display (ClearJumpText) run on the main image's timer, one of each pending.

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/KivImage.h"
#include "KivMediaCommunication/KivTimer.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/Classes/Format.h"
#include "Platform/System/Clock.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Windowing.h"

namespace {

// The view whose rows are the groups of single titles: a text jumps among
// the titles of the group named by its first character.
constexpr int32_t TitlesViewId = 5;
constexpr intptr_t NumberTag = 1;
constexpr intptr_t TextTag = 0;

uint32_t JumpTicks() {
    return static_cast<uint32_t>(Platform::Clock().Ticks());
}

// Only the digits 0-9 make a number; a number too large for the field
// stands at INT32_MAX (beyond every count). -1: not a number.
int32_t ParseJumpNumber(std::string_view text) {
    if (text.empty())
        return -1;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX)
            value = INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

// The byte ends of text's whole characters, in order.
std::vector<size_t> CharacterEnds(std::string_view text) {
    std::vector<size_t> ends;
    for (size_t pos = 0; pos < text.size();) {
        NextCodePoint(text, pos);
        ends.push_back(pos);
    }
    return ends;
}

// At most the first count whole characters of text.
std::string_view LeadingCharacters(std::string_view text, size_t count) {
    size_t pos = 0;
    for (size_t i = 0; i < count && pos < text.size(); ++i) NextCodePoint(text, pos);
    return text.substr(0, pos);
}

// Lower case, with the final sigma as the plain one: a prefix cut before
// the end of a word lowers its last sigma as final.
std::string FoldForPrefix(std::string_view text) {
    std::string lower = AnsiLowerCase(text);
    for (size_t pos = lower.find("\xCF\x82"); pos != std::string::npos; pos = lower.find("\xCF\x82", pos))
        lower[pos + 1] = '\x83';
    return lower;
}

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The top-level row whose children show; nullptr when none does.
TMusicListViewItem* OpenGroupOf(const TMusicListView* list) {
    if (!list)
        return nullptr;
    TMusicListViewItem* active = list->ActiveGroupItem;
    if (active && !active->GetParentItem() && active->IsExpanded())
        return active;
    for (int32_t i = 0; i < list->GetCount(); ++i)
        if (TMusicListViewItem* item = list->GetItem(i); item->IsExpanded())
            return item;
    return nullptr;
}

// Tries attempt with the whole text, then with ever shorter prefixes of
// whole characters, until one answers true: the longest match wins.
template <class TAttempt>
bool LongestPrefixFirst(std::string_view text, TAttempt&& attempt) {
    const std::vector<size_t> ends = CharacterEnds(text);
    for (size_t k = ends.size(); k >= 1; --k)
        if (attempt(text.substr(0, ends[k - 1])))
            return true;
    return false;
}

// A jump by name selects the first entry it reaches and plays nothing. It
// runs forced: the typed name decides the group, not the row the selection
// is on.
TJumpChoice NameJumpChoice(bool animate, bool keepOpen) {
    return {.Activate = false, .Select = true, .Animate = animate, .KeepOpen = keepOpen, .Force = true};
}

EScrollMotion MotionOf(bool animate) {
    return animate ? EScrollMotion::Animate : EScrollMotion::Jump;
}

// The pointer lies on the list's area of the screen.
bool PointerOverList(TMusicListView* list) {
    if (!list->Visible() || !list->GetControl())
        return false;
    const Platform::Windowing::POINT cursor = Platform::Windowing::Backend().GetCursorPos();
    const TPoint origin = list->PointToScreen(TPoint{0, 0});
    return cursor.x >= origin.X && cursor.x < origin.X + list->Width() && cursor.y >= origin.Y &&
           cursor.y < origin.Y + list->Height();
}

}  // namespace

bool StartsWithText(std::string_view s, std::string_view prefix) {
    if (prefix.empty())
        return false;
    // Lowering a character never gives fewer characters, so the first as
    // many characters of s as the lowered prefix has decide.
    if (IsAscii(prefix) && s.size() >= prefix.size() && IsAscii(s.substr(0, prefix.size()))) {
        // Beyond ASCII a character may lower to an ASCII letter (the Kelvin
        // sign to k); only an ASCII start of s takes the short way.
        for (size_t i = 0; i < prefix.size(); ++i)
            if (AsciiLower(s[i]) != AsciiLower(prefix[i]))
                return false;
        return true;
    }
    const std::string lowered = FoldForPrefix(prefix);
    const std::string head = FoldForPrefix(LeadingCharacters(s, CharacterEnds(lowered).size()));
    return head.starts_with(lowered);
}

// ---- typing ----

void TVirtualMusicForm::EnterJumpKey(char32_t& key, const TJumpKeyOptions& options) {
    if (key == 0)
        return;
    AppendUtf8(m_JumpText, key);
    m_JumpNumber = ParseJumpNumber(m_JumpText);
    m_JumpMode = options.Mode;
    m_JumpActivate = options.Activate;
    m_JumpAnimate = options.Animate;
    m_JumpKeepOpen = options.KeepOpen;
    m_JumpTextShown = m_JumpText;
    const bool valid = m_JumpNumber >= 0;
    const int64_t number = m_JumpNumber;

    TMusicListHeader* header = m_ListViewA ? m_ListViewA->Header() : nullptr;
    std::string title;
    if (m_ListViewA && m_ListViewA->List()) {
        const TDbId& content = m_ListViewA->List()->ContentDbId;
        title = content.Name();
        if (title.empty() && m_Player && !content.IsRoot())
            m_Player->GetName(content, title);
    }
    if (title == GetString(TTextId::ViewHidden))
        title = GetString(TTextId::ViewHiddenCaption);

    const int32_t count = GetJumpEntryCount(options.Force);
    // Mode 1 counts the active list's rows: without one there is nothing to count.
    TMusicListView* active = m_ActiveListView;
    const int64_t rows = active ? active->GetCount() : 0;
    const bool inGroup = options.Mode == 0 && number <= count;
    const bool inList = options.Mode == 1 && active && number <= rows;

    if (number != 0 && (inGroup || inList) && !DisplayJumpText(m_JumpText) && header) {
        header->SetCaption(Format("%s %s", {title, m_JumpText}));
        header->Repaint();
    }

    TKivTimer* timer = m_MainImage ? m_MainImage->GetTimer() : nullptr;
    const TKivTimerEvent timeout = TKivTimerEvent::Bind(this, &TVirtualMusicForm::JumpTimeout);
    const TKivTimerEvent clear = TKivTimerEvent::Bind(this, &TVirtualMusicForm::ClearJumpText);
    const int64_t wait = options.LongTimeout ? JumpLongTimeoutMs : JumpTimeoutMs;
    auto schedule = [&](const TKivTimerEvent& event, int64_t delay, intptr_t tag) {
        if (!timer)
            return;
        timer->Remove(event);
        timer->Add(m_MainObjects, static_cast<int64_t>(GetTickCount64()) + delay, event, tag);
    };
    auto cancelTimeout = [&] {
        if (timer)
            timer->Remove(timeout);
    };

    if (valid) {
        if (options.Mode == 0 && number <= count && number * 10 > count) {
            cancelTimeout();
            CommitJumpNumber(options.Force);
            schedule(clear, JumpShownMs, NumberTag);
            return;
        }
        if (options.Mode == 0 && number > count && number < 10) {
            cancelTimeout();
            schedule(clear, wait, NumberTag);
            return;
        }
        if (options.Mode == 1 && !active) {
            m_JumpText.clear();
            ShowListTitle(m_ListViewA);
            return;
        }
        if (options.Mode == 1 && rows >= number && rows < number * 10) {
            cancelTimeout();
            CommitJumpNumber(options.Force);
            if (rows > number) {
                schedule(clear, JumpShownMs, NumberTag);
            } else {
                m_JumpText.clear();
                schedule(clear, JumpShownMs, NumberTag);
                ShowListTitle(m_ListViewA);
            }
            return;
        }
    }

    // More digits may follow, or the text is no number.
    const bool reachable = number != 0 && (options.Mode == 0 ? number <= count : rows >= number);
    if (reachable || !valid) {
        cancelTimeout();
        schedule(timeout, wait, valid ? NumberTag : TextTag);
    }
    if (number == 0 || (valid && !reachable))
        m_JumpText.clear();
    key = 0;
}

void TVirtualMusicForm::JumpTimeout(TObject*, int64_t, intptr_t tag) {
    if (!m_JumpText.empty()) {
        if (tag == NumberTag) {
            CommitJumpNumber(false);
        } else if (tag == TextTag) {
            UpdateCursor(CursorSleepId);
            // A copy: the jump may run a nested timer that ends the entry.
            const std::string text = m_JumpText;
            if (!m_CurrentPosition.IsRoot()) {
                if (m_CurrentPosition.ViewId == TitlesViewId)
                    JumpToTextInGroups(text);
                else
                    JumpToText(text);
            }
            m_LastJumpTick = JumpTicks();
            UpdateCursor(CursorArrowId);
        }
    }
    m_JumpText.clear();
    if (!RestoreJumpText())
        ShowListTitle(m_ListViewA);
}

void TVirtualMusicForm::ClearJumpText(TObject*, int64_t, intptr_t) {
    m_JumpText.clear();
    ShowListTitle(m_ListViewA);
}

// ---- numbers ----

void TVirtualMusicForm::CommitJumpNumber(bool force) {
    if (m_JumpMode == 0) {
        JumpToNumberInGroup(m_JumpNumber, force);
        return;
    }
    TMusicListView* list = m_ActiveListView;
    if (!list || m_JumpNumber < 1)
        return;
    const int32_t count = list->GetCount();
    int32_t number = m_JumpNumber;
    // One digit too many: the number without its last digit.
    if (number > count && number > 10)
        number /= 10;
    if (number > count)
        return;
    TMusicListViewItem* item = list->GetItem(number - 1);
    const EScrollMotion motion = MotionOf(m_JumpAnimate);
    if (list->SelectedItem)
        item->MoveSelectionHere(TPoint{0, 0}, EFollowCursor::No, motion);
    else
        item->ScrollIntoView(TPoint{0, 0}, EFollowCursor::No, motion);
    if (!m_JumpActivate)
        return;
    const bool loaded = item->HasChildContainer();
    if (!loaded)
        RefreshListView(item);
    if (!item->IsChildListEmpty()) {
        TMusicListViewItem* first = item->GetChild(0);
        if (loaded)
            PlayListItem(
                first, {.Mode = 0, .Follow = false, .Animate = false, .Present = true, .AllowHeader = true});
        else
            PlayGroupEntry(first->DbId(), 1, item);
    }
    // The children were loaded only to play from them.
    if (!loaded && list->IndexOf(item) >= 0)
        item->Collapse();
}

void TVirtualMusicForm::JumpToNumberInGroup(int32_t number, bool force) {
    TMusicListView* list = m_ActiveListView;
    if (!list || (!PrepareJumpGroup(force) && m_PresentationMode == 0))
        return;
    list = m_ActiveListView;
    if (TMusicListViewItem* group = OpenGroupOf(list)) {
        const bool rows = group->HasChildContainer();
        JumpToPosition(list->IndexOf(group), number - 1,
                       {.Activate = m_JumpActivate,
                        .Select = rows,
                        .Animate = m_JumpAnimate,
                        .KeepOpen = m_JumpKeepOpen && rows,
                        .Force = force});
    } else {
        JumpToPosition(-1, number - 1,
                       {.Activate = m_JumpActivate,
                        .Select = false,
                        .Animate = m_JumpAnimate,
                        .KeepOpen = false,
                        .Force = force});
    }
    m_LastJumpTick = JumpTicks();
}

bool TVirtualMusicForm::PrepareJumpGroup(bool) {
    TMusicListView* list = m_ActiveListView;
    if (!list)
        return false;
    bool open = OpenGroupOf(list) != nullptr;
    if (m_PresentationMode == 0 && !open && list->ContentDbId.ViewId != m_CurrentPosition.ViewId &&
        !m_CurrentPosition.IsRoot()) {
        const TDbId view(m_CurrentPosition.ViewId, -1, -1);
        if (list->FormListA.IndexOf(view, false) >= 0) {
            if (TMusicListViewEx* pane = FindListViewOf(list))
                ChangeListViewUp(view, m_CurrentPosition, pane, TPresent::No);
            open = OpenGroupOf(m_ActiveListView) != nullptr;
        }
    }
    return open;
}

bool TVirtualMusicForm::JumpToPosition(int32_t groupIndex, int32_t childIndex, const TJumpChoice& choice) {
    TMusicListView* list = m_ActiveListView;
    if (!list)
        return false;
    const int32_t count = list->GetCount();
    // Only -1 or a row of the list.
    if (groupIndex < -1 || groupIndex >= count)
        return false;
    TMusicListViewItem* open = OpenGroupOf(list);
    TMusicListViewItem* selected = list->SelectedItem;
    bool groupLevel = false;
    int32_t reference = -1;
    bool same = false;
    bool reopen = false;
    TMusicListViewItem* group = nullptr;
    if (open && (!selected || selected == open || choice.Force)) {
        reference = list->IndexOf(open);
        // -1 names the open group itself.
        if (groupIndex == -1)
            groupIndex = reference;
        same = groupIndex == reference;
        group = list->GetItem(groupIndex);
        reopen = !choice.KeepOpen && !group->HasChildContainer();
    } else {
        // The selection's group, in TV presentation only.
        if (m_PresentationMode != 1 || !selected)
            return false;
        groupLevel = true;
        TMusicListViewItem* parent = selected->GetParentItem();
        reference = list->IndexOf(parent ? parent : selected);
        if (reference < 0 || reference >= count)
            return false;
        same = groupIndex == reference;
        if (open && !choice.KeepOpen && !open->HasChildContainer())
            open->Collapse();
        group = list->GetItem(reference);
    }
    if (childIndex < 0)
        return false;
    if (!group->HasChildContainer()) {
        RefreshListView(group);
        if (childIndex > group->GetChildCount() - 1) {
            if (childIndex > 10)
                childIndex = childIndex / 10 - 1;
            if (childIndex >= group->GetChildCount()) {
                group->Collapse();
                return false;
            }
        }
    }
    while (childIndex > group->GetChildCount() - 1 && childIndex > 10) childIndex = childIndex / 10 - 1;

    if (childIndex >= group->GetChildCount())
        return false;
    const EScrollMotion motion = MotionOf(choice.Animate);
    bool closeOpen = !groupLevel && !same && open && open != group;
    auto closePrevious = [&] {
        if (reference < groupIndex)
            open->FoldKeepingBelow(motion, 0);
        else
            open->Fold(motion);
        open->Collapse();
    };
    // Without animation the rows settle in one layout of the list (in a
    // long list every layout walks all rows): the previous group closes
    // before the child is placed, not after.
    const bool batch = !choice.Animate;
    if (batch)
        list->BeginUpdate();
    if ((choice.Force || groupLevel) && !group->IsExpanded()) {
        if (reference < groupIndex)
            group->Expand(motion);
        else
            group->ExpandKeepingBelow(motion);
    }
    if (batch) {
        if (closeOpen)
            closePrevious();
        closeOpen = false;
        list->EndUpdate();
    }
    TMusicListViewItem* child = group->GetChild(childIndex);
    if (choice.Select || groupLevel) {
        if (m_PresentationMode == 1 && list->SelectedItem)
            child->MoveSelectionHere(TPoint{0, 0}, EFollowCursor::No, motion);
        else
            child->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, motion);
        if (PointerOverList(list))
            child->MoveCursorToItem(motion);
    }
    if (closeOpen)
        closePrevious();
    if (choice.Activate) {
        if (child->DbId().IsFileOfKind())
            PlayFileEntry();
        else
            PlayListItem(child, {.Mode = 0,
                                 .Follow = false,
                                 .Animate = choice.Animate,
                                 .Present = true,
                                 .AllowHeader = true});
    }
    if (reopen) {
        list->SetSelectedItem(child);
        group->Collapse();
        // The child went with the group's rows: the group keeps the selection.
        if (!list->SelectedItem)
            list->SetSelectedItem(group);
    } else if (group->HasChildContainer()) {
        list->SetSelectedItem(child);
    }
    return true;
}

// ---- texts ----

bool TVirtualMusicForm::JumpToText(const std::string& text) {
    if (text.empty() || !PrepareJumpGroup(false))
        return false;
    TMusicListView* list = m_ActiveListView;
    const int32_t count = list ? list->GetCount() : 0;
    if (count == 0)
        return false;
    TMusicListViewItem* open = OpenGroupOf(list);
    const int32_t start = open ? list->IndexOf(open) : -1;
    const TJumpChoice choice = NameJumpChoice(m_JumpAnimate, m_JumpKeepOpen);
    // Among equal prefixes the first group after the open one, then from the top.
    return LongestPrefixFirst(text, [&](std::string_view prefix) {
        for (int32_t step = 1; step <= count; ++step) {
            const int32_t index = (start + step) % count;
            if (index != start && StartsWithText(list->GetItem(index)->GetCaption(), prefix) &&
                JumpToPosition(index, 0, choice))
                return true;
        }
        return false;
    });
}

bool TVirtualMusicForm::JumpToTextInGroups(const std::string& text) {
    TMusicListView* list = m_ActiveListView;
    if (text.empty() || !list || !m_Player)
        return false;
    const std::string_view first = LeadingCharacters(text, 1);
    TMusicListViewItem* group = nullptr;
    for (int32_t i = 0; i < list->GetCount() && !group; ++i)
        if (StartsWithText(list->GetItem(i)->GetCaption(), first))
            group = list->GetItem(i);
    if (!group)
        return false;
    TDbIdList children;
    m_Player->GetChildren(group->DbId(), children);
    const TJumpChoice choice = NameJumpChoice(m_JumpAnimate, m_JumpKeepOpen);
    return LongestPrefixFirst(text, [&](std::string_view prefix) {
        for (int32_t i = 0; i < children.Count(); ++i) {
            if (!StartsWithText(children[i].Name(), prefix))
                continue;
            if (!group->HasChildContainer())
                RefreshListView(group);
            else
                ApplyListChange(group);
            const int32_t row = group->IndexOfChildDbId(children[i]);
            if (row >= 0 && JumpToPosition(list->IndexOf(group), row, choice))
                return true;
        }
        return false;
    });
}
