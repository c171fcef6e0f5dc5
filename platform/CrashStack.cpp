#include "platform/CrashStack.h"

#include <backtrace.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <typeinfo>
#include <ucontext.h>
#include <unistd.h>

namespace platform::crashstack {

namespace {

// ---------------------------------------------------------------------------
// State made before anything goes wrong

constexpr std::size_t kPathMax = 4096;
char gFolder[kPathMax];
char gBuild[512];
backtrace_state *gState = nullptr;

// A line put in front of the stack when one of its frames lies in a source file
// whose path holds the marker (setStackNote). Written while it is not in use.
char gNoteMarker[64];
char gNoteLine[512];
std::atomic<bool> gNoteSet{false};

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kFatalCount = int(sizeof(kFatalSignals) / sizeof(kFatalSignals[0]));
struct sigaction gOldFatal[kFatalCount];
struct sigaction gOldStackRequest;
int gStackRequestSignal = 0;
std::terminate_handler gOldTerminate = nullptr;
bool gInstalled = false;

pthread_t gMainThread;
pid_t gMainTid = 0;

// A stack of its own for the handlers: a main thread that overflowed its stack
// still gets its report written.
alignas(16) char gAltStack[256 * 1024];

// Set once a report of the process's end was written (by the handler of exceptions
// nothing caught, whose abort then reaches the signal handler); -1 tid while
// nobody is writing one.
std::atomic<bool> gEndReported{false};
std::atomic<long> gHandlingTid{-1};

// The main thread's answer to a stack request.
constexpr int kMaxFrames = 128;
std::uintptr_t gMainPcs[kMaxFrames];
std::atomic<int> gMainCount{0};
sem_t gMainAnswered;

// The last lines of the log, overwritten in turn.
constexpr int kLogLines = 64;
constexpr std::size_t kLogLength = 240;
char gLog[kLogLines][kLogLength];
std::atomic<unsigned> gLogNext{0};
std::atomic_flag gLogLock = ATOMIC_FLAG_INIT;

long currentTid()
{
    return long(::syscall(SYS_gettid));
}

// ---------------------------------------------------------------------------
// Writing with system calls only

// A number as text in Out (room for 24 characters), with at least Width digits; the
// text's length.
int decimalText(long long v, int width, char *out)
{
    char digits[24];
    int n = 0;
    const bool negative = v < 0;
    unsigned long long u =
        negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
        digits[n++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    while (n < width && n < 20)
        digits[n++] = '0';
    int len = 0;
    if (negative)
        out[len++] = '-';
    while (n)
        out[len++] = digits[--n];
    return len;
}

// "0x" and the hexadecimal digits, at least Width of them.
int hexText(std::uintptr_t v, int width, char *out)
{
    static const char kDigits[] = "0123456789abcdef";
    char digits[2 * sizeof(v)];
    int n = 0;
    do {
        digits[n++] = kDigits[v & 15];
        v >>= 4;
    } while (v);
    while (n < width && n < int(sizeof(digits)))
        digits[n++] = '0';
    int len = 0;
    out[len++] = '0';
    out[len++] = 'x';
    while (n)
        out[len++] = digits[--n];
    return len;
}

class Writer {
public:
    explicit Writer(int fd) : fd(fd) {}
    ~Writer() { flush(); }
    Writer &put(const char *s) { return put(s, s ? std::strlen(s) : 0); }
    Writer &put(const char *s, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            if (used == sizeof(buffer))
                flush();
            buffer[used++] = s[i];
        }
        return *this;
    }
    Writer &dec(long long v, int width = 1)
    {
        char b[32];
        return put(b, std::size_t(decimalText(v, width, b)));
    }
    Writer &hex(std::uintptr_t v, int width = 1)
    {
        char b[32];
        return put(b, std::size_t(hexText(v, width, b)));
    }
    void flush()
    {
        std::size_t done = 0;
        while (done < used && !failure) {
            const ssize_t w = ::write(fd, buffer + done, used - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                failure = w < 0 ? errno : ENOSPC;
            else
                done += std::size_t(w);
        }
        used = 0;
    }
    // The error of the first write that failed; 0 while every byte went out.
    int error() const { return failure; }

private:
    int fd;
    char buffer[2048];
    std::size_t used = 0;
    int failure = 0;
};

// A fixed string being built (file names, detail lines).
class Text {
public:
    Text(char *to, std::size_t capacity) : to(to), capacity(capacity) { to[0] = 0; }
    Text &put(const char *s) { return put(s, s ? std::strlen(s) : 0); }
    Text &put(const char *s, std::size_t n)
    {
        for (std::size_t i = 0; i < n && used + 1 < capacity; ++i)
            to[used++] = s[i];
        to[used] = 0;
        return *this;
    }
    Text &dec(long long v, int width = 1)
    {
        char b[32];
        return put(b, std::size_t(decimalText(v, width, b)));
    }
    Text &hex(std::uintptr_t v)
    {
        char b[32];
        return put(b, std::size_t(hexText(v, 1, b)));
    }

private:
    char *to;
    std::size_t capacity;
    std::size_t used = 0;
};

// The calendar date of a count of days since 1970-01-01 (proleptic Gregorian).
void civilFromDays(long long z, int &y, int &m, int &d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

struct Clock {
    int year, month, day, hour, minute, second;
};

Clock utcNow()
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const long long secs = ts.tv_sec;
    long long days = secs / 86400, rest = secs % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    Clock c{};
    civilFromDays(days, c.year, c.month, c.day);
    c.hour = int(rest / 3600);
    c.minute = int(rest / 60 % 60);
    c.second = int(rest % 60);
    return c;
}

// ---------------------------------------------------------------------------
// Names of frames

// The names libbacktrace gives one program counter: the innermost inlined function
// first, the function it was inlined into last.
struct FrameNames {
    static constexpr int kMax = 8;
    const char *function[kMax];
    const char *file[kMax];
    int line[kMax];
    int count = 0;
    const char *symbol = nullptr;
    std::uintptr_t offset = 0;
};

void putName(Writer &out, const char *name, bool demangle)
{
    if (demangle && name && name[0] == '_' && name[1] == 'Z') {
        int status = 0;
        if (char *readable = abi::__cxa_demangle(name, nullptr, nullptr, &status)) {
            out.put(readable);
            std::free(readable);
            return;
        }
    }
    out.put(name ? name : "??");
}

void ignoreError(void *, const char *, int) {}

int onLine(void *data, std::uintptr_t, const char *file, int line, const char *function)
{
    auto *n = static_cast<FrameNames *>(data);
    if (function && n->count < FrameNames::kMax) {
        n->function[n->count] = function;
        n->file[n->count] = file;
        n->line[n->count] = line;
        ++n->count;
    }
    return 0;
}

void onSymbol(void *data, std::uintptr_t pc, const char *symbol, std::uintptr_t value,
              std::uintptr_t)
{
    auto *n = static_cast<FrameNames *>(data);
    n->symbol = symbol;
    n->offset = symbol ? pc - value : 0;
}

// Whether a frame of the stack lies in a file whose path holds Marker.
bool stackPasses(const std::uintptr_t *pcs, int count, const char *marker)
{
    if (!gState || !marker[0])
        return false;
    for (int i = 0; i < count; ++i) {
        if (pcs[i] == 0 || pcs[i] == ~std::uintptr_t(0))
            continue;
        FrameNames n;
        backtrace_pcinfo(gState, pcs[i], onLine, ignoreError, &n);
        for (int k = 0; k < n.count; ++k)
            if (n.file[k] && std::strstr(n.file[k], marker))
                return true;
    }
    return false;
}

void writeStack(Writer &out, const std::uintptr_t *pcs, int count, bool demangle)
{
    out.put("Stack:\n");
    if (gNoteSet.load(std::memory_order_acquire) && stackPasses(pcs, count, gNoteMarker))
        out.put(gNoteLine).put("\n");
    int shown = 0;
    for (int i = 0; i < count; ++i) {
        if (pcs[i] == 0 || pcs[i] == ~std::uintptr_t(0))
            continue; // the end marker of the outermost frame
        FrameNames n;
        if (gState) {
            backtrace_pcinfo(gState, pcs[i], onLine, ignoreError, &n);
            if (n.count == 0)
                backtrace_syminfo(gState, pcs[i], onSymbol, ignoreError, &n);
        }
        if (n.count == 0) {
            out.put("#").dec(shown++).put(" ").hex(pcs[i], 12).put(" ");
            if (n.symbol) {
                putName(out, n.symbol, demangle);
                out.put(" + ").hex(n.offset);
            } else {
                out.put("??");
            }
            out.put("\n");
            continue;
        }
        for (int k = 0; k < n.count; ++k) {
            out.put("#").dec(shown++).put(" ").hex(pcs[i], 12).put(" ");
            putName(out, n.function[k], demangle);
            if (n.file[k])
                out.put(" at ").put(n.file[k]).put(":").dec(n.line[k]);
            if (k + 1 < n.count)
                out.put(" [inlined]");
            out.put("\n");
        }
    }
    if (shown == 0)
        out.put("(no frames)\n");
}

// The frames of a stack taken in a signal handler begin with the handler and the
// kernel's return path; the interrupted function is the frame at the program
// counter the signal context holds. Drops what lies before it (nothing when it is
// not found).
int fromInterruptedFrame(std::uintptr_t *pcs, int count, void *context)
{
#if defined(__x86_64__)
    if (!context)
        return count;
    const auto *uc = static_cast<const ucontext_t *>(context);
    const std::uintptr_t at = std::uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
    for (int i = 0; i < count && i < 8; ++i) {
        if (pcs[i] == at || pcs[i] + 1 == at) {
            for (int k = i; k < count; ++k)
                pcs[k - i] = pcs[k];
            return count - i;
        }
    }
#else
    (void)pcs;
    (void)context;
#endif
    return count;
}

void writeLog(Writer &out)
{
    out.put("\nRecent log:\n");
    const unsigned next = gLogNext.load();
    const unsigned first = next > unsigned(kLogLines) ? next - kLogLines : 0;
    if (first == next)
        out.put("(nothing logged)\n");
    for (unsigned i = first; i < next; ++i) {
        const char *line = gLog[i % kLogLines];
        out.put(line, ::strnlen(line, kLogLength)).put("\n");
    }
}

// The name of a new report ("new-<kind>-<UTC time>-<process id>[-<attempt>].txt").
void reportName(const char *kind, const Clock &c, int attempt, char *path, std::size_t capacity)
{
    Text name(path, capacity);
    name.put(gFolder).put("/new-").put(kind).put("-");
    name.dec(c.year, 4).dec(c.month, 2).dec(c.day, 2).put("-");
    name.dec(c.hour, 2).dec(c.minute, 2).dec(c.second, 2).put("-").dec(::getpid());
    if (attempt > 1)
        name.put("-").dec(attempt);
    name.put(".txt");
}

// Opens a new report file; the name goes to path.
int openReport(const char *kind, const Clock &c, char *path, std::size_t capacity)
{
    if (!gFolder[0])
        return -1;
    ::mkdir(gFolder, 0700);
    for (int attempt = 1; attempt < 100; ++attempt) {
        reportName(kind, c, attempt, path, capacity);
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The reserve: a file of kReserveSize bytes made beside the reports while there is room.
// When a dying process cannot write its report (a full disk), a short one goes into the
// reserve's own blocks, which need no new room, and the reserve takes a report's name:
// the next start says what happened instead of nothing.
constexpr std::size_t kReserveSize = 4096;

void reservePath(char *path, std::size_t capacity)
{
    Text(path, capacity).put(gFolder).put("/.reserve");
}

// A short report of the process's end in the reserve; false when there is none.
bool writeToReserve(const char *kind, const Clock &c, const char *details, int error)
{
    if (!gFolder[0])
        return false;
    char reserve[kPathMax];
    reservePath(reserve, sizeof(reserve));
    const int fd = ::open(reserve, O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    char text[kReserveSize];
    Text t(text, sizeof(text));
    t.put("Corvane ").put(kind).put(" report\n");
    t.put("Build: ").put(gBuild).put("\n");
    t.put("Time: ").dec(c.year, 4).put("-").dec(c.month, 2).put("-").dec(c.day, 2).put(" ");
    t.dec(c.hour, 2).put(":").dec(c.minute, 2).put(":").dec(c.second, 2).put(" UTC\n");
    t.put("Process: ").dec(::getpid()).put("\n");
    t.put(details).put("\n");
    t.put("No full report of it could be written (without its stack and log): ");
    t.put(::strerrordesc_np(error) ? ::strerrordesc_np(error) : "unknown error").put("\n");
    t.put("\nThis report stays on this computer; nothing was sent anywhere.\n");
    const std::size_t length = ::strnlen(text, sizeof(text));
    bool ok = ::pwrite(fd, text, length, 0) == ssize_t(length) &&
              ::ftruncate(fd, off_t(length)) == 0;
    ::fsync(fd);
    ::close(fd);
    if (!ok)
        return false;
    char path[kPathMax];
    for (int attempt = 1; attempt < 100; ++attempt) {
        reportName(kind, c, attempt, path, sizeof(path));
        if (::access(path, F_OK) != 0)
            return ::rename(reserve, path) == 0;
    }
    return false;
}

// Says on the standard error that the process ends without its report, and why.
void sayNoReport(const char *what, int error)
{
    char line[512];
    Text t(line, sizeof(line));
    t.put("corvane: ").put(what).put(": no report of it could be written: ");
    t.put(::strerrordesc_np(error) ? ::strerrordesc_np(error) : "unknown error").put("\n");
    const std::size_t length = ::strnlen(line, sizeof(line));
    [[maybe_unused]] const ssize_t w = ::write(STDERR_FILENO, line, length);
}

// The report of the process's end: in full when it can be written, else a short one in
// the reserve, and said on the standard error.
void writeEndReport(const char *what, const char *details, const std::uintptr_t *pcs,
                    int count, bool demangle)
{
    char path[kPathMax];
    int error = 0;
    if (writeReport("crash", details, pcs, count, demangle, path, sizeof(path), &error))
        return;
    sayNoReport(what, error);
    writeToReserve("crash", utcNow(), details, error);
}

// ---------------------------------------------------------------------------
// Handlers

void threadLine(Text &t)
{
    const long tid = currentTid();
    if (tid == gMainTid) {
        t.put("Thread: main\n");
        return;
    }
    char name[17] = {};
    ::prctl(PR_GET_NAME, name, 0, 0, 0);
    t.put("Thread: ").dec(tid).put(" \"").put(name).put("\"\n");
}

const char *signalName(int s)
{
    switch (s) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGABRT:
        return "SIGABRT (aborted)";
    case SIGTRAP:
        return "SIGTRAP (trap)";
    case SIGSYS:
        return "SIGSYS (bad system call)";
    default:
        return "signal";
    }
}

void endWithDefault(int signal)
{
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signal, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
}

void onFatalSignal(int signal, siginfo_t *info, void *context)
{
    const long tid = currentTid();
    long expected = -1;
    if (!gHandlingTid.compare_exchange_strong(expected, tid)) {
        if (expected == tid) { // the report itself failed: end at once
            endWithDefault(signal);
            return;
        }
        // Another thread is writing the report: it ends the process when done.
        for (;;)
            ::pause();
    }
    if (!gEndReported.exchange(true)) {
        // A report that hangs (a lock held by the thread that failed) must not keep
        // the process alive.
        ::alarm(20);
        std::uintptr_t pcs[kMaxFrames];
        const int count = fromInterruptedFrame(pcs, captureStack(pcs, kMaxFrames, 2), context);
        char details[512];
        Text d(details, sizeof(details));
        d.put("Signal: ").put(signalName(signal)).put(", number ").dec(signal);
        if (info) {
            d.put(", code ").dec(info->si_code);
            if (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL)
                d.put(", address ").hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
            if (info->si_code <= 0 && signal != SIGABRT)
                d.put(", sent by process ").dec(info->si_pid);
        }
        d.put("\n");
        threadLine(d);
        writeEndReport(signalName(signal), details, pcs, count, false);
    }
    endWithDefault(signal);
}

void onTerminate()
{
    if (!gEndReported.exchange(true)) {
        std::uintptr_t pcs[kMaxFrames];
        const int count = captureStack(pcs, kMaxFrames, 1);
        char details[1024];
        Text d(details, sizeof(details));
        d.put("Exception nothing caught: ");
        if (std::exception_ptr error = std::current_exception()) {
            const std::type_info *type = abi::__cxa_current_exception_type();
            int status = 0;
            char *readable =
                type ? abi::__cxa_demangle(type->name(), nullptr, nullptr, &status) : nullptr;
            d.put(readable ? readable : (type ? type->name() : "unknown"));
            std::free(readable);
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                d.put(": ").put(e.what());
            } catch (...) {
            }
        } else {
            d.put("none (std::terminate was called directly)");
        }
        d.put("\n");
        threadLine(d);
        writeEndReport("an exception nothing caught", details, pcs, count, true);
    }
    if (gOldTerminate)
        gOldTerminate();
    std::abort();
}

void onStackRequest(int, siginfo_t *, void *context)
{
    const int saved = errno;
    gMainCount = fromInterruptedFrame(gMainPcs, captureStack(gMainPcs, kMaxFrames, 2), context);
    ::sem_post(&gMainAnswered);
    errno = saved;
}

struct Collect {
    std::uintptr_t *pcs;
    int max;
    int count;
};

int onPc(void *data, std::uintptr_t pc)
{
    auto *c = static_cast<Collect *>(data);
    if (c->count >= c->max)
        return 1;
    c->pcs[c->count++] = pc;
    return 0;
}

} // namespace

void setFolder(const char *nativePath)
{
    Text(gFolder, sizeof(gFolder)).put(nativePath);
    if (!gFolder[0])
        return;
    // The reserve for a report on a full disk, made now while there is room (and again
    // at the next start once one was used).
    char reserve[kPathMax];
    reservePath(reserve, sizeof(reserve));
    struct stat st {};
    if (::lstat(reserve, &st) == 0 && S_ISREG(st.st_mode) && std::size_t(st.st_size) == kReserveSize)
        return;
    ::unlink(reserve);
    const int fd = ::open(reserve, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    char block[kReserveSize];
    std::memset(block, '\n', sizeof(block));
    const bool ok = ::write(fd, block, sizeof(block)) == ssize_t(sizeof(block)) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        ::unlink(reserve);
}

const char *folder()
{
    return gFolder;
}

void setBuild(const char *line)
{
    Text(gBuild, sizeof(gBuild)).put(line);
}

void setStackNote(const char *marker, const char *line)
{
    gNoteSet.store(false, std::memory_order_release);
    if (!marker || !line)
        return;
    Text(gNoteMarker, sizeof(gNoteMarker)).put(marker);
    Text(gNoteLine, sizeof(gNoteLine)).put(line);
    gNoteSet.store(true, std::memory_order_release);
}

void installHandlers()
{
    if (gInstalled)
        return;
    if (!gState)
        gState = backtrace_create_state(nullptr, 1, ignoreError, nullptr);
    gMainThread = ::pthread_self();
    gMainTid = pid_t(currentTid());
    ::sem_init(&gMainAnswered, 0, 0);
    stack_t alt{};
    alt.ss_sp = gAltStack;
    alt.ss_size = sizeof(gAltStack);
    ::sigaltstack(&alt, nullptr);

    struct sigaction sa {};
    sa.sa_sigaction = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int i = 0; i < kFatalCount; ++i)
        ::sigaction(kFatalSignals[i], &sa, &gOldFatal[i]);

    gStackRequestSignal = SIGRTMIN + 5;
    struct sigaction req {};
    req.sa_sigaction = onStackRequest;
    sigemptyset(&req.sa_mask);
    req.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    ::sigaction(gStackRequestSignal, &req, &gOldStackRequest);

    gOldTerminate = std::set_terminate(onTerminate);
    gEndReported = false;
    gHandlingTid = -1;
    gInstalled = true;
}

void uninstallHandlers()
{
    if (!gInstalled)
        return;
    for (int i = 0; i < kFatalCount; ++i)
        ::sigaction(kFatalSignals[i], &gOldFatal[i], nullptr);
    ::sigaction(gStackRequestSignal, &gOldStackRequest, nullptr);
    std::set_terminate(gOldTerminate);
    stack_t alt{};
    alt.ss_flags = SS_DISABLE;
    ::sigaltstack(&alt, nullptr);
    ::sem_destroy(&gMainAnswered);
    gInstalled = false;
}

bool handlersInstalled()
{
    return gInstalled;
}

void recordLogLine(const char *text, std::size_t length)
{
    while (gLogLock.test_and_set(std::memory_order_acquire)) {
    }
    const unsigned slot = gLogNext.load() % kLogLines;
    const std::size_t n = length < kLogLength - 1 ? length : kLogLength - 1;
    std::memcpy(gLog[slot], text, n);
    gLog[slot][n] = 0;
    gLogNext.fetch_add(1);
    gLogLock.clear(std::memory_order_release);
}

__attribute__((noinline)) int captureStack(std::uintptr_t *pcs, int max, int skip)
{
    if (!gState)
        gState = backtrace_create_state(nullptr, 1, ignoreError, nullptr);
    Collect c{pcs, max, 0};
    // backtrace_simple starts at its caller: this function is the first frame.
    backtrace_simple(gState, skip, onPc, ignoreError, &c);
    return c.count;
}

int captureMainThreadStack(std::uintptr_t *pcs, int max, int timeoutMs)
{
    if (!gInstalled || ::pthread_equal(::pthread_self(), gMainThread))
        return 0;
    while (::sem_trywait(&gMainAnswered) == 0) {
    }
    if (::pthread_kill(gMainThread, gStackRequestSignal) != 0)
        return 0;
    timespec until{};
    ::clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += timeoutMs / 1000;
    until.tv_nsec += long(timeoutMs % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_nsec -= 1000000000L;
        ++until.tv_sec;
    }
    int r;
    while ((r = ::sem_timedwait(&gMainAnswered, &until)) != 0 && errno == EINTR) {
    }
    if (r != 0)
        return 0;
    const int n = gMainCount < max ? gMainCount.load() : max;
    for (int i = 0; i < n; ++i)
        pcs[i] = gMainPcs[i];
    return n;
}

bool writeReport(const char *kind, const char *details, const std::uintptr_t *pcs, int count,
                 bool demangle, char *pathOut, std::size_t pathCapacity, int *errorOut)
{
    const Clock c = utcNow();
    const int fd = openReport(kind, c, pathOut, pathCapacity);
    if (fd < 0) {
        if (errorOut)
            *errorOut = gFolder[0] ? errno : ENOENT;
        pathOut[0] = 0;
        return false;
    }
    int error = 0;
    {
        Writer out(fd);
        out.put("Corvane ").put(kind).put(" report\n");
        out.put("Build: ").put(gBuild).put("\n");
        out.put("Time: ").dec(c.year, 4).put("-").dec(c.month, 2).put("-");
        out.dec(c.day, 2).put(" ").dec(c.hour, 2).put(":").dec(c.minute, 2);
        out.put(":").dec(c.second, 2).put(" UTC\n");
        out.put("Process: ").dec(::getpid()).put("\n");
        out.put(details).put("\n");
        writeStack(out, pcs, count, demangle);
        writeLog(out);
        out.put("\nThis report stays on this computer; nothing was sent anywhere.\n");
        out.flush();
        error = out.error();
    }
    if (!error && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (::close(fd) != 0 && !error && errno != EINTR)
        error = errno;
    if (error) {
        // A report cut short (a full disk) is no report: it is neither offered nor named.
        ::unlink(pathOut);
        pathOut[0] = 0;
        if (errorOut)
            *errorOut = error;
        return false;
    }
    return true;
}

} // namespace platform::crashstack
