// Stand-in for the system's ditto, for the two uses the updater makes of it:
//   ditto -x -k ARCHIVE DEST   unpacks a zip archive into DEST
//   ditto SRC DST              copies the folder SRC to DST (links kept)
// Unpacking refuses absolute paths, ".." and links that lead out of DEST;
// nothing is ever written outside DEST. It also refuses an archive that
// unpacks to more than a release could ever hold (a "zip bomb"), it never
// hands out write access to others or set-id bits, and it always gives the
// owner read and write (and search on folders).

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What one release archive may unpack to, counted while writing. A whole
// application with its frameworks is a few hundred MB in a few thousand
// files; these are generous.
constexpr std::uint64_t maxUnpackedBytes = std::uint64_t(1) << 30; // 1 GiB
constexpr std::uint64_t maxUnpackedEntries = 20000;

// The modes an unpacked entry may keep: the owner's bits and read and
// execute for others; never write for group or others, nor set-uid, set-gid
// or sticky.
constexpr mode_t keptModeBits = 0755;

// What the owner always gets, whatever the archive says: an entry the owner
// cannot read, change or search would be left behind in the staging folder
// or the installed application, and an ordinary user could not delete it
// before the next update.
constexpr mode_t ownerFileBits = 0600;
constexpr mode_t ownerFolderBits = 0700;

mode_t unpackedMode(archive_entry* entry)
{
    const mode_t owner = archive_entry_filetype(entry) == AE_IFDIR ? ownerFolderBits : ownerFileBits;
    return (archive_entry_perm(entry) & keptModeBits) | owner;
}

// Tests lower the limits through the environment so that they need not
// write a gigabyte; a value can only ever lower a limit.
std::uint64_t limitFromEnvironment(const char* name, std::uint64_t limit)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return limit;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    return (*end == '\0' && value < limit) ? value : limit;
}

class UnpackBudget {
public:
    UnpackBudget()
        : m_maxBytes(limitFromEnvironment("QUILLANE_UNPACK_MAX_BYTES", maxUnpackedBytes)),
          m_maxEntries(limitFromEnvironment("QUILLANE_UNPACK_MAX_ENTRIES", maxUnpackedEntries))
    {
    }

    void addEntry()
    {
        if (++m_entries > m_maxEntries)
            throw Refused("the archive: it holds more than " + std::to_string(m_maxEntries) + " entries");
    }

    void addBytes(size_t count)
    {
        m_bytes += count;
        if (m_bytes > m_maxBytes)
            throw Refused("the archive: it unpacks to more than " + std::to_string(m_maxBytes) + " bytes");
    }

private:
    std::uint64_t m_maxBytes;
    std::uint64_t m_maxEntries;
    std::uint64_t m_entries = 0;
    std::uint64_t m_bytes = 0;
};

std::string errorOf(archive* a)
{
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : path + '/') {
        if (c != '/') {
            part += c;
            continue;
        }
        if (!part.empty() && part != ".")
            parts.push_back(part);
        part.clear();
    }
    return parts;
}

// An entry's own name: relative and without "..".
void checkName(const std::string& name, const char* what)
{
    if (name.empty())
        throw Refused(std::string("an entry has no ") + what);
    if (name[0] == '/')
        throw Refused(name + ": absolute " + what);
    for (const std::string& part : components(name)) {
        if (part == "..")
            throw Refused(name + ": " + what + " with \"..\"");
    }
}

// A symbolic link's target, read from the link's own folder, must stay
// inside the destination.
void checkLinkTarget(const std::string& name, const std::string& target)
{
    if (target.empty() || target[0] == '/')
        throw Refused(name + ": link to an absolute path");
    std::vector<std::string> resolved = components(name);
    if (!resolved.empty())
        resolved.pop_back(); // the link itself
    for (const std::string& part : components(target)) {
        if (part != "..") {
            resolved.push_back(part);
        } else if (resolved.empty()) {
            throw Refused(name + ": link leads outside the destination");
        } else {
            resolved.pop_back();
        }
    }
}

void checkEntry(archive_entry* entry)
{
    const char* name = archive_entry_pathname(entry);
    checkName(name ? name : "", "path");
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
        break;
    case AE_IFLNK: {
        const char* target = archive_entry_symlink(entry);
        checkLinkTarget(name, target ? target : "");
        break;
    }
    default:
        throw Refused(std::string(name) + ": not a file, folder or link");
    }
    if (const char* hardlink = archive_entry_hardlink(entry))
        checkName(hardlink, "link target");
}

// After unpacking: every link, followed through the links it meets, must
// end inside the destination (a chain of links can leave it where no
// single link does).
void checkLinksStayInside(const fs::path& root)
{
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_symlink())
            continue;
        std::error_code error;
        const fs::path resolved = fs::weakly_canonical(entry.path(), error);
        const fs::path relative = error ? fs::path("..") : resolved.lexically_relative(root);
        if (relative.empty() || *relative.begin() == "..")
            throw Refused(entry.path().lexically_relative(root).string() + ": link leads outside the destination");
    }
}

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};

void copyData(archive* in, archive* out, UnpackBudget& budget)
{
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(in, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return;
        if (status < ARCHIVE_OK)
            throw std::runtime_error(errorOf(in));
        budget.addBytes(size);
        if (archive_write_data_block(out, block, size, offset) < ARCHIVE_OK)
            throw std::runtime_error(errorOf(out));
    }
}

void unpack(const std::string& archivePath, const std::string& destination)
{
    // The archive's path is taken before the working folder changes.
    const fs::path archiveFile = fs::absolute(archivePath);
    fs::create_directories(destination);
    const fs::path root = fs::canonical(destination);
    // libarchive writes relative to the working folder; with the secure
    // flags it refuses absolute names, "..", and writing through links.
    if (::chdir(root.c_str()) != 0)
        throw std::runtime_error("cannot enter " + root.string());

    std::unique_ptr<archive, ReadFree> in(archive_read_new());
    archive_read_support_format_zip(in.get());
    if (archive_read_open_filename(in.get(), archiveFile.c_str(), 64 * 1024) != ARCHIVE_OK)
        throw std::runtime_error(archivePath + ": " + errorOf(in.get()));

    std::unique_ptr<archive, WriteFree> out(archive_write_disk_new());
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM
                                                  | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                                  | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                                                  | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
    archive_write_disk_set_standard_lookup(out.get());

    UnpackBudget budget;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(in.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            throw std::runtime_error(archivePath + ": " + errorOf(in.get()));
        checkEntry(entry);
        budget.addEntry();
        archive_entry_set_perm(entry, unpackedMode(entry));
        if (archive_write_header(out.get(), entry) < ARCHIVE_WARN)
            throw Refused(std::string(archive_entry_pathname(entry)) + ": " + errorOf(out.get()));
        copyData(in.get(), out.get(), budget);
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
            throw std::runtime_error(errorOf(out.get()));
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK)
        throw std::runtime_error(errorOf(out.get()));
    checkLinksStayInside(root);
}

void copyFolder(const std::string& source, const std::string& destination)
{
    if (!fs::is_directory(fs::symlink_status(source)))
        throw std::runtime_error(source + ": not a folder");
    fs::create_directories(destination);
    fs::copy(source, destination,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        if (arguments.size() == 4 && arguments[0] == "-x" && arguments[1] == "-k") {
            unpack(arguments[2], arguments[3]);
        } else if (arguments.size() == 2 && arguments[0].rfind('-', 0) != 0) {
            copyFolder(arguments[0], arguments[1]);
        } else {
            std::fputs("usage: ditto -x -k ARCHIVE DEST | ditto SRC DST\n", stderr);
            return 64;
        }
    } catch (const Refused& refused) {
        std::fprintf(stderr, "ditto: refused %s\n", refused.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ditto: %s\n", error.what());
        return 1;
    }
    return 0;
}
