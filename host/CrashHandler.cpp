#include "host/CrashHandler.h"

#include "host/FatalSignals.h"

#include "data/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <time.h>
#include <unistd.h>

namespace host {

namespace {

constexpr int kMaxFrames = 64;

// Everything the handler touches is ready before any signal can come.
char g_folder[4096];
std::size_t g_folderLength = 0;
volatile sig_atomic_t g_collecting = 0;
std::atomic<int> g_reports{0};

// The program's and its libraries' address ranges, read outside the handler, so that a frame
// names its library and the offset in it (the only way its address means anything later).
struct Image {
    std::uintptr_t start, end, base;
    char name[64];
};
constexpr int kMaxImages = 256;
Image g_images[kMaxImages];
std::atomic<int> g_imageCount{0};

int readImage(dl_phdr_info *info, std::size_t, void *data)
{
    int &count = *static_cast<int *>(data);
    if (count >= kMaxImages) return 1;
    std::uintptr_t start = UINTPTR_MAX, end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        start = std::min<std::uintptr_t>(start, info->dlpi_addr + segment.p_vaddr);
        end = std::max<std::uintptr_t>(end, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
    }
    if (end == 0) return 0;
    const char *path = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : program_invocation_short_name;
    const char *slash = std::strrchr(path, '/');
    const char *base = slash ? slash + 1 : path;
    Image &image = g_images[count];
    image.start = start;
    image.end = end;
    image.base = info->dlpi_addr;
    std::size_t n = 0;
    // Only plain name characters, so the name goes into the report's JSON as it is.
    for (; base[n] && n + 1 < sizeof image.name; ++n) {
        const char c = base[n];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '_' || c == '+' || c == '-';
        image.name[n] = plain ? c : '_';
    }
    image.name[n] = '\0';
    ++count;
    return 0;
}

void readImages()
{
    int count = 0;
    g_imageCount = 0;
    dl_iterate_phdr(readImage, &count);
    g_imageCount = count;
}

const Image *imageOf(const void *address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const int count = g_imageCount.load();
    for (int i = 0; i < count; ++i)
        if (at >= g_images[i].start && at < g_images[i].end) return &g_images[i];
    return nullptr;
}

// A small buffer that formats without allocating.
struct Out {
    char data[8192];
    std::size_t size = 0;
    void text(const char *s)
    {
        while (*s && size < sizeof data) data[size++] = *s++;
    }
    void number(unsigned long long value, unsigned base = 10)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value && n < 24);
        while (n && size < sizeof data) data[size++] = digits[--n];
    }
    void address(const void *p)
    {
        text("\"0x");
        number(reinterpret_cast<unsigned long long>(p), 16);
        text("\"");
    }
};

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

void writeReport(int signal, const siginfo_t *info)
{
    if (!g_collecting || g_reports.load() >= CrashHandler::kMaxReports) return;
    void *frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const unsigned long long millis = (unsigned long long)now.tv_sec * 1000ULL +
        (unsigned long long)(now.tv_nsec / 1000000);

    Out json;
    json.text("{\"callStackTree\":{\"callStacks\":[{\"threadAttributed\":true,\"callStackRootFrames\":[");
    for (int i = 0; i < count; ++i) {
        if (i) json.text(",");
        json.text("{\"address\":");
        json.address(frames[i]);
        if (const Image *image = imageOf(frames[i])) {
            json.text(",\"binaryName\":\"");
            json.text(image->name);
            json.text("\",\"offsetIntoBinaryTextSegment\":");
            json.number((unsigned long long)(reinterpret_cast<std::uintptr_t>(frames[i]) - image->base));
        }
        json.text("}");
    }
    json.text("]}]},\"diagnosticMetaData\":{\"signal\":");
    json.number((unsigned)signal);
    json.text(",\"signalName\":\"");
    json.text(signalName(signal));
    json.text("\",\"faultAddress\":");
    json.address(info ? info->si_addr : nullptr);
    json.text(",\"pid\":");
    json.number((unsigned long long)getpid());
    json.text("},\"timeStampBegin\":");
    json.number(millis);
    json.text("}");

    Out path;
    path.text(g_folder);
    path.text("/crash-");
    path.number(millis);
    path.text("-");
    path.number((unsigned long long)getpid());
    path.text(".json");
    char finalPath[sizeof path.data + 1];
    std::memcpy(finalPath, path.data, path.size);
    finalPath[path.size] = '\0';
    path.text(".new");
    path.data[path.size < sizeof path.data ? path.size : sizeof path.data - 1] = '\0';

    const int fd = open(path.data, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::size_t written = 0;
    while (written < json.size) {
        const ssize_t n = write(fd, json.data + written, json.size - written);
        if (n <= 0) break;
        written += std::size_t(n);
    }
    close(fd);
    if (written == json.size) rename(path.data, finalPath);
    else unlink(path.data);
}

void onCrash(int signal, siginfo_t *info, void *)
{
    writeReport(signal, info);
    dieOfSignal(signal);
}

int countReports(const QString &folder)
{
    return int(QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files).size());
}

} // namespace

bool CrashHandler::install(const QString &folder)
{
    if (!CrashHandler::makeFolder(folder)) return false;
    const QByteArray path = QFile::encodeName(QDir(folder).absolutePath());
    if (std::size_t(path.size()) + 64 >= sizeof g_folder) return false;
    std::memcpy(g_folder, path.constData(), std::size_t(path.size()));
    g_folder[path.size()] = '\0';
    g_folderLength = std::size_t(path.size());
    g_reports = countReports(folder);
    readImages();
    catchFatalSignals(onCrash);
    return true;
}

bool CrashHandler::makeFolder(const QString &folder)
{
    try {
        appdata::PrivateFiles::dirSync(QFileInfo(folder).path());
        appdata::PrivateFiles::ownFolderSync(folder);
        return true;
    } catch (const appdata::FileSystemError &) {
        return false;
    }
}

void CrashHandler::setCollecting(bool on)
{
    // The core and the toolkit's plug-ins are loaded by now: their ranges join the table.
    if (on) readImages();
    g_collecting = on ? 1 : 0;
}

void CrashHandler::recount()
{
    if (g_folderLength) g_reports = countReports(QString::fromLocal8Bit(g_folder, qsizetype(g_folderLength)));
}

} // namespace host
