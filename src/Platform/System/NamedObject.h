#pragma once
// The common ground of named sections, mutexes and events: a named kernel
// object is a file in the per-user runtime folder (RuntimeDir(), mode 0700),
// mapped shared by every process that holds the object open.
//
// Lifetime protocol ("an object exists exactly while some live process holds it
// open"). Each file carries two open-file-description locks far beyond its data
// (fcntl F_OFD_SETLK; the kernel drops them when the holder closes or dies):
//   guard  byte GuardOffset   exclusive, held only while opening or closing;
//   holder byte HolderOffset  shared, held by every process that has the object open.
// Opening takes the guard, checks that the path still names the file it opened
// (a closer may have unlinked it meanwhile; then it starts over), and tries to
// take the holder byte exclusively: success means nobody holds the object, so the
// file is a leftover of a crashed process or brand new, and is reinitialised from
// zero ("existed" false); failure means live holders exist ("existed" true). The
// opener then holds the holder byte shared and drops the guard. The last closer
// (the one whose upgrade to exclusive succeeds under the guard) unlinks the file.
// Stale files are therefore never trusted, and a clean shutdown leaves nothing.
//
// Within one process every handle of a name shares one descriptor and one mapping
// (a process-wide table), so a second open in the same process reports "existed"
// and a mutex locked through one handle is the same memory seen by the others.
//
// Names: "Global\" names live in their own namespace, "Local\" and unprefixed names
// in another, both private to the user. A name becomes a file name by escaping
// every byte outside [A-Za-z0-9._-] as %XX behind a kind prefix ("mtx.", "evt.",
// "sec."), so no name can reach outside the folder; names whose escaped form is too
// long for a file name are cut and completed with a 64-bit hash of the full name.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Platform {

// The lock bytes of the open protocol lie far beyond any data, so they never
// overlap what a mapping holds: the guard byte is held only while opening or
// closing, the holder byte (shared) by every process that has the object open.
inline constexpr int64_t NamedObjectGuardOffset = int64_t(1) << 62;
inline constexpr int64_t NamedObjectHolderOffset = NamedObjectGuardOffset + 1;

// Outcome of opening a named object.
enum class TObjectStatus {
    Ok,
    Failed,     // could not be created or opened (folder, file, mapping)
    WrongSize,  // an existing section or object has another size or layout
};

enum class TObjectKind { Section, Mutex, Event };

// What opening does with an existing file that no live process holds.
enum class TUnheldFile {
    Renew,  // start it afresh: the rule for every object
    Keep,   // keep its bytes when its size is right ("existed" true): for state
            // that a holder may hand on by dying, such as the newest generation
            // of a shared heap that nobody else mapped yet
};

// The file name (without folder) that holds the object of this kind and name.
std::string NamedObjectFileName(TObjectKind kind, const std::string& name);

// Removes the files of named objects that no live process holds and whose
// kind and name match accepts; answers how many it removed. A file that is
// being opened or closed at the moment is left alone, and names too long to
// be kept whole in a file name are never offered. Removing an unheld object
// changes nothing for its next opener (who would start it afresh), so this
// only tidies the runtime folder: except for objects opened with
// TUnheldFile::Keep, which the caller must not match while they matter.
size_t RemoveUnheldNamedObjects(const std::function<bool(TObjectKind kind, const std::string& name)>& match);

// One process's share of one named object: the descriptor holding the locks and
// the shared mapping. Internal to the named-object classes.
class TObjectFile;

// A handle to an open named (or anonymous) object file. Move-only; closing the
// last handle of the process runs the close protocol above.
class TObjectHandle {
public:
    // Called with the mapping when the object is new or stale, under the guard, so
    // that no other process sees it half made; false fails the open.
    using TInit = std::function<bool(void* data, size_t size)>;
    // Called with the mapping of an object that live holders already share; answers
    // false when its layout is not what this kind expects.
    using TCheck = std::function<bool(const void* data, size_t size)>;

    TObjectHandle() = default;
    TObjectHandle(TObjectHandle&&) noexcept;
    TObjectHandle& operator=(TObjectHandle&&) noexcept;
    TObjectHandle(const TObjectHandle&) = delete;
    TObjectHandle& operator=(const TObjectHandle&) = delete;
    ~TObjectHandle();

    // Creates or opens the object; an empty name gives a private anonymous one.
    TObjectStatus Open(TObjectKind kind, const std::string& name, size_t size, const TInit& init,
                       const TCheck& check, bool& existed, TUnheldFile unheld = TUnheldFile::Renew);
    void Close();
    // Lets go of this handle without closing: the process keeps holding the object
    // until it ends. For a mutex still owned by another thread, whose memory must
    // stay mapped while that thread's robust list points into it.
    void Keep();

    bool IsOpen() const { return m_File != nullptr; }
    void* Data() const;
    size_t Size() const;
    // The descriptor of the file (or memfd); -1 when closed.
    int Fd() const;
    // The path of the file in the runtime folder; empty for anonymous objects.
    std::string Path() const;

private:
    std::shared_ptr<TObjectFile> m_File;
};

}  // namespace Platform
