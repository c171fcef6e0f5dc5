#pragma once

// Named mutexes between the processes of one user, made of lock files in a
// private folder: a process "holds a handle" while it keeps a shared lock on
// the name's file, and "owns" the mutex while it keeps the exclusive lock on
// a second file. The kernel drops both when a process ends, however it ends,
// so a crashed instance never leaves a name behind.

#include <QString>

namespace platform {

class NamedMutex {
public:
    // Folder must be private to the user (see privateRuntimeFolder).
    NamedMutex(const QString &folder, const QString &name);
    ~NamedMutex();
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    // Creates the mutex, or opens it when another process has it. False
    // when the lock file cannot be used; the object then holds nothing.
    bool create();
    // After create(): another process held the name already.
    bool alreadyExisted() const { return m_existed; }
    bool isOpen() const { return m_handle >= 0; }

    // Waits (without limit) until this process owns the mutex.
    bool acquire();
    // Waits at most timeoutMs (without limit when negative); true when owned.
    bool tryAcquire(int timeoutMs);
    void release();
    bool owned() const { return m_owner >= 0; }

    // Drops the handle (and ownership) before the object goes away.
    void close();

    // Does any process hold a handle on the name? (Opening a mutex only to
    // see whether it exists.)
    static bool exists(const QString &folder, const QString &name);

private:
    QString path(const char *suffix) const;

    QString m_folder;
    QString m_name;
    int m_handle = -1;
    int m_owner = -1;
    bool m_existed = false;
};

} // namespace platform
