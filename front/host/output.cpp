// Files of the platform options, written aside or in place.

#include "front/host/output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pc/dos.h"

namespace pc::front {

bool OutputFile::open(const std::string &path, std::string &error) {
    discard();
    path_ = path;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        file_ = std::fopen(path.c_str(), "w");
    } else {
        // The temporary name lies beside the target, so the rename in commit() stays within one
        // file system; mkstemp fills in the X's.
        std::string name = path + ".XXXXXX";
        int fd = mkstemp(name.data());
        if (fd >= 0) {
            temp_ = name;
            dos_temp_add(temp_.c_str());
            // The umask can only be read by setting it, hence the second call that puts it back.
            // mkstemp makes the file 0600; a umask of 022 turns that into 0644.
            mode_t mask = umask(0);
            umask(mask);
            if (fchmod(fd, 0666 & ~mask) != 0) {
                // The file merely stays private to its owner.
            }
            file_ = fdopen(fd, "w");
            if (!file_) close(fd);
        }
    }
    if (!file_) {
        error = _("cannot write '") + path + "': " + std::strerror(errno);
        discard();
        return false;
    }
    return true;
}

bool OutputFile::commit(std::string &error) {
    if (!file_) return false;
    // ferror also catches a write that failed earlier and that the caller did not check. errno is
    // kept before fclose can change it.
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    int err = errno;
    // Closing can fail too, but an earlier failure keeps its own reason.
    if (std::fclose(file_) != 0 && ok) {
        ok = false;
        err = errno;
    }
    file_ = nullptr;
    if (ok && !temp_.empty() && std::rename(temp_.c_str(), path_.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        error = _("cannot write '") + path_ + "': " + std::strerror(err);
        discard();
        return false;
    }
    // After the rename the temporary name is gone. Clearing it keeps the destructor's discard()
    // from removing anything.
    if (!temp_.empty()) dos_temp_drop(temp_.c_str());
    temp_.clear();
    return true;
}

void OutputFile::discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) {
        std::remove(temp_.c_str());
        dos_temp_drop(temp_.c_str());
        temp_.clear();
    }
}

} // namespace pc::front
