#include "Platform/System/NamedObject.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "Platform/System/RuntimeDir.h"

namespace Platform {

namespace {

constexpr off_t GuardOffset = NamedObjectGuardOffset;
constexpr off_t HolderOffset = NamedObjectHolderOffset;

// Longest escaped name kept whole; longer ones are cut and completed with a hash
// so that the file name stays below NAME_MAX with the kind prefix.
constexpr size_t MaxEscapedName = 200;
constexpr size_t CutEscapedName = 160;

// Attempts of the open protocol when closers keep unlinking the file under us.
constexpr int MaxOpenAttempts = 1000;

bool OfdLock(int fd, short type, off_t start, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    fl.l_pid = 0;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= s.size())
            return false;
        char a = s[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

uint64_t Fnv1a64(const std::string& s) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

const char* KindPrefix(TObjectKind kind) {
    switch (kind) {
        case TObjectKind::Section:
            return "sec.";
        case TObjectKind::Mutex:
            return "mtx.";
        case TObjectKind::Event:
            return "evt.";
    }
    return "obj.";
}

}  // namespace

std::string NamedObjectFileName(TObjectKind kind, const std::string& name) {
    std::string body = name;
    std::string ns = "l.";
    if (StartsWithNoCase(body, "Global\\")) {
        body.erase(0, 7);
        ns = "g.";
    } else if (StartsWithNoCase(body, "Local\\")) {
        body.erase(0, 6);
    }
    static const char hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(body.size());
    for (unsigned char c : body) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '-';
        if (plain) {
            escaped += char(c);
        } else {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 15];
        }
    }
    if (escaped.size() > MaxEscapedName) {
        // '~' is always escaped in names, so a cut name never equals a whole one.
        uint64_t h = Fnv1a64(ns + body);
        std::string tail = "~";
        for (int i = 15; i >= 0; --i) tail += hex[(h >> (i * 4)) & 15];
        escaped = escaped.substr(0, CutEscapedName) + tail;
    }
    return std::string(KindPrefix(kind)) + ns + escaped;
}

// One process's share of one object. Named files live in the process table while
// any handle of this process refers to them; Refs counts those handles.
class TObjectFile {
public:
    std::string Path;  // empty: anonymous
    int Fd = -1;
    void* Data = nullptr;
    size_t Size = 0;
    int Refs = 0;
};

namespace {

std::mutex g_TableLock;
// Path -> the process's share of that object. Guarded by g_TableLock.
// Never destroyed: handles may still close while the process exits.
std::map<std::string, TObjectFile*>& Table() {
    static auto* table = new std::map<std::string, TObjectFile*>;
    return *table;
}
// Objects kept by Keep(); reachable so that leak checkers see them as held.
std::vector<std::shared_ptr<TObjectFile>>& Kept() {
    static auto* kept = new std::vector<std::shared_ptr<TObjectFile>>;
    return *kept;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the file at path when nobody holds it, by the close protocol's rule:
// whoever gets the holder byte exclusively under the guard may unlink.
bool RemoveIfUnheld(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat mine, onDisk;
    if (fstat(fd, &mine) == 0 && S_ISREG(mine.st_mode) && mine.st_uid == getuid() &&
        OfdLock(fd, F_WRLCK, GuardOffset, false) && OfdLock(fd, F_WRLCK, HolderOffset, false) &&
        stat(path.c_str(), &onDisk) == 0 && SameFile(mine, onDisk))
        removed = unlink(path.c_str()) == 0;
    close(fd);
    return removed;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The kind and name a file name stands for; false for other files and for
// names that were cut to fit (their tail is a hash).
bool ParseObjectFileName(const std::string& file, TObjectKind& kind, std::string& name) {
    static const TObjectKind kinds[] = {TObjectKind::Section, TObjectKind::Mutex, TObjectKind::Event};
    std::string rest;
    bool found = false;
    for (TObjectKind k : kinds) {
        std::string prefix = KindPrefix(k);
        if (file.compare(0, prefix.size(), prefix) == 0) {
            kind = k;
            rest = file.substr(prefix.size());
            found = true;
            break;
        }
    }
    if (!found || rest.size() < 2 || rest[1] != '.' || (rest[0] != 'l' && rest[0] != 'g'))
        return false;
    name = rest[0] == 'g' ? "Global\\" : "";
    for (size_t i = 2; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '~')
            return false;
        if (c != '%') {
            name += c;
            continue;
        }
        if (i + 2 >= rest.size())
            return false;
        int high = HexDigit(rest[i + 1]), low = HexDigit(rest[i + 2]);
        if (high < 0 || low < 0)
            return false;
        name += char(high * 16 + low);
        i += 2;
    }
    return true;
}

// The close protocol of the last handle of a named object in this process.
void CloseNamed(TObjectFile* f) {
    if (f->Data)
        munmap(f->Data, f->Size);
    if (OfdLock(f->Fd, F_WRLCK, GuardOffset, true) && OfdLock(f->Fd, F_WRLCK, HolderOffset, false)) {
        // Nobody else holds it: remove it, unless the path no longer names our file.
        struct stat mine, onDisk;
        if (fstat(f->Fd, &mine) == 0 && stat(f->Path.c_str(), &onDisk) == 0 && SameFile(mine, onDisk))
            unlink(f->Path.c_str());
    }
    // Closing the only descriptor of the open file drops every lock it held.
    close(f->Fd);
    delete f;
}

}  // namespace

TObjectHandle::TObjectHandle(TObjectHandle&& other) noexcept : m_File(std::move(other.m_File)) {}

TObjectHandle& TObjectHandle::operator=(TObjectHandle&& other) noexcept {
    if (this != &other) {
        Close();
        m_File = std::move(other.m_File);
    }
    return *this;
}

TObjectHandle::~TObjectHandle() {
    Close();
}

void* TObjectHandle::Data() const {
    return m_File ? m_File->Data : nullptr;
}
size_t TObjectHandle::Size() const {
    return m_File ? m_File->Size : 0;
}
int TObjectHandle::Fd() const {
    return m_File ? m_File->Fd : -1;
}
std::string TObjectHandle::Path() const {
    return m_File ? m_File->Path : std::string();
}

TObjectStatus TObjectHandle::Open(TObjectKind kind, const std::string& name, size_t size, const TInit& init,
                                  const TCheck& check, bool& existed, TUnheldFile unheld) {
    Close();
    existed = false;
    if (size == 0)
        return TObjectStatus::Failed;

    if (name.empty()) {
        void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED)
            return TObjectStatus::Failed;
        auto* f = new TObjectFile;
        f->Data = data;
        f->Size = size;
        f->Refs = 1;
        if (init && !init(data, size)) {
            munmap(data, size);
            delete f;
            return TObjectStatus::Failed;
        }
        m_File = std::shared_ptr<TObjectFile>(f, [](TObjectFile* p) {
            munmap(p->Data, p->Size);
            delete p;
        });
        return TObjectStatus::Ok;
    }

    std::string path;
    try {
        path = RuntimeDir() + "/" + NamedObjectFileName(kind, name);
    } catch (const std::exception&) {
        return TObjectStatus::Failed;
    }

    std::lock_guard<std::mutex> guard(g_TableLock);
    auto& table = Table();
    if (auto it = table.find(path); it != table.end()) {
        TObjectFile* f = it->second;
        if (f->Size != size || (check && !check(f->Data, f->Size)))
            return TObjectStatus::WrongSize;
        ++f->Refs;
        m_File = std::shared_ptr<TObjectFile>(f, [](TObjectFile*) {});
        existed = true;
        return TObjectStatus::Ok;
    }

    for (int attempt = 0; attempt < MaxOpenAttempts; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return TObjectStatus::Failed;
        struct stat mine;
        if (fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode) || mine.st_uid != getuid()) {
            close(fd);
            return TObjectStatus::Failed;
        }
        if (!OfdLock(fd, F_WRLCK, GuardOffset, true)) {
            close(fd);
            return TObjectStatus::Failed;
        }
        // A closer may have unlinked the file between our open and our guard.
        struct stat onDisk;
        if (stat(path.c_str(), &onDisk) != 0 || !SameFile(mine, onDisk)) {
            close(fd);
            continue;
        }

        bool fresh = OfdLock(fd, F_WRLCK, HolderOffset, false);
        void* data = MAP_FAILED;
        TObjectStatus status = TObjectStatus::Ok;
        bool kept = false;
        if (fresh && unheld == TUnheldFile::Keep) {
            // Left by holders that died: kept as it stands when it has the right
            // size and layout, else started afresh below.
            struct stat now;
            if (fstat(fd, &now) == 0 && size_t(now.st_size) == size) {
                data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
                kept = data != MAP_FAILED && (!check || check(data, size));
                if (kept && !OfdLock(fd, F_RDLCK, HolderOffset, false)) {
                    munmap(data, size);
                    close(fd);
                    return TObjectStatus::Failed;
                }
                if (!kept && data != MAP_FAILED) {
                    munmap(data, size);
                    data = MAP_FAILED;
                }
                existed = kept;
            }
        }
        if (fresh && !kept) {
            // Nobody holds it: new, or left by a process that died. Start from zero.
            if (ftruncate(fd, 0) != 0 || ftruncate(fd, off_t(size)) != 0) {
                status = TObjectStatus::Failed;
            } else {
                data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
                if (data == MAP_FAILED)
                    status = TObjectStatus::Failed;
            }
            if (status == TObjectStatus::Ok && init && !init(data, size))
                status = TObjectStatus::Failed;
            if (status == TObjectStatus::Ok) {
                // Downgrading to shared is atomic: no opener sees the object unheld.
                if (!OfdLock(fd, F_RDLCK, HolderOffset, false))
                    status = TObjectStatus::Failed;
            }
            if (status != TObjectStatus::Ok) {
                if (data != MAP_FAILED)
                    munmap(data, size);
                unlink(path.c_str());
                close(fd);
                return status;
            }
        } else if (!fresh) {
            struct stat now;
            if (fstat(fd, &now) != 0) {
                status = TObjectStatus::Failed;
            } else if (size_t(now.st_size) != size) {
                status = TObjectStatus::WrongSize;
            } else {
                data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
                if (data == MAP_FAILED)
                    status = TObjectStatus::Failed;
                else if (check && !check(data, size))
                    status = TObjectStatus::WrongSize;
            }
            // Only guard holders ever hold the holder byte exclusively, and we hold the
            // guard, so this shared lock is granted at once.
            if (status == TObjectStatus::Ok && !OfdLock(fd, F_RDLCK, HolderOffset, true))
                status = TObjectStatus::Failed;
            if (status != TObjectStatus::Ok) {
                if (data != MAP_FAILED)
                    munmap(data, size);
                close(fd);
                return status;
            }
            existed = true;
        }
        OfdLock(fd, F_UNLCK, GuardOffset, false);

        auto* f = new TObjectFile;
        f->Path = path;
        f->Fd = fd;
        f->Data = data;
        f->Size = size;
        f->Refs = 1;
        table[path] = f;
        m_File = std::shared_ptr<TObjectFile>(f, [](TObjectFile*) {});
        return TObjectStatus::Ok;
    }
    return TObjectStatus::Failed;
}

size_t RemoveUnheldNamedObjects(const std::function<bool(TObjectKind, const std::string&)>& match) {
    std::string folder;
    try {
        folder = RuntimeDir();
    } catch (const std::exception&) {
        return 0;
    }
    std::vector<std::string> candidates;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            TObjectKind kind;
            std::string name;
            if (ParseObjectFileName(entry->d_name, kind, name) && match(kind, name))
                candidates.push_back(folder + "/" + entry->d_name);
        }
        closedir(dir);
    }
    size_t removed = 0;
    for (const std::string& path : candidates) removed += RemoveIfUnheld(path) ? 1 : 0;
    return removed;
}

void TObjectHandle::Keep() {
    if (!m_File)
        return;
    std::lock_guard<std::mutex> guard(g_TableLock);
    Kept().push_back(std::move(m_File));
}

void TObjectHandle::Close() {
    if (!m_File)
        return;
    if (m_File->Path.empty()) {
        m_File.reset();
        return;
    }
    std::lock_guard<std::mutex> guard(g_TableLock);
    TObjectFile* f = m_File.get();
    m_File.reset();
    if (--f->Refs > 0)
        return;
    Table().erase(f->Path);
    CloseNamed(f);
}

}  // namespace Platform
