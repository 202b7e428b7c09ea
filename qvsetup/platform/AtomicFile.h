#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QString>

// A file that appears under its final name only complete: the data goes to a
// temporary file in the same folder, which commit() renames over the final
// name. Destroyed without a commit, it removes the temporary file; the
// temporary files of earlier writes of the same name whose process was killed
// before the rename are removed when a new write starts. Failures raise
// HostError naming operation and windowsPath.
class AtomicFile {
public:
    AtomicFile(QString hostPath, QString operation, QString windowsPath);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    int fd() const { return m_fd; }
    void write(const QByteArray& data);

    // Gives the file its permission bits (and, when times is not null, its
    // access and modification times), flushes it to the disk when sync is
    // set, and renames it over the final name.
    void commit(mode_t mode, const struct timespec* times, bool sync);

    // Raises the HostError of a failed step with the error number.
    [[noreturn]] void fail(int error) const;

    // The permission bits of a new file: 0666 less the process's umask.
    static mode_t newFileMode();

private:
    QString m_hostPath;
    QString m_operation;
    QString m_windowsPath;
    QByteArray m_tempPath;
    int m_fd = -1;
};
