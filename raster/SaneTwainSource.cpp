/*
 * Offers each SANE scanner as a TWAIN data source. libsane is loaded at run time, once, and
 * without it or a working sane_init there are no sources. Enabling a source starts a thread that
 * reads one page frame by frame into grey or BGR rows. The thread packs the page as a DIB under
 * the mutex, then posts transfer-ready, or a close request on failure. The TWAIN side copies that
 * DIB out and clears it. Any scan running is cancelled and its thread joined before the handle is
 * closed or another scan starts.
 */
#include "raster/SaneTwainSource.h"

#include "raster/SyntheticTwainSource.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The part of the SANE 1 C interface used here, declared as sane/sane.h declares it.
using SANE_Int = int;
using SANE_Bool = int;
using SANE_Byte = unsigned char;
using SANE_Handle = void*;
using SANE_Status = int;
constexpr SANE_Status SANE_STATUS_GOOD = 0;
constexpr SANE_Status SANE_STATUS_EOF = 5;
// RED, GREEN and BLUE frames each carry one channel of the page; GRAY and RGB carry a whole page
// in one frame.
enum SaneFrame : int { SANE_FRAME_GRAY = 0, SANE_FRAME_RGB = 1, SANE_FRAME_RED = 2, SANE_FRAME_GREEN = 3, SANE_FRAME_BLUE = 4 };
struct SANE_Device {
    const char* name;
    const char* vendor;
    const char* model;
    const char* type;
};
// libsane fills this struct, so its fields must keep the C header's order and types.
struct SANE_Parameters {
    int format;
    SANE_Bool last_frame;
    SANE_Int bytes_per_line;
    SANE_Int pixels_per_line;
    SANE_Int lines;
    SANE_Int depth;
};

// The leading fields of an option's descriptor, as far as they are read here.
struct SANE_Option_Descriptor {
    const char* name;
    const char* title;
    const char* desc;
    int type;  // SANE_Value_Type
    int unit;  // SANE_Unit
    SANE_Int size;
    SANE_Int cap;
};
constexpr int SANE_TYPE_INT = 1;
constexpr int SANE_TYPE_FIXED = 2;
constexpr int SANE_ACTION_GET_VALUE = 0;
// A fixed 300 dpi arrives as 300 × 65536 = 19660800.
constexpr double kSaneFixedScale = 65536.0;  // SANE_Fixed: 16 fraction bits

// libsane's functions, or none when it is not installed.
struct SaneLibrary {
    SANE_Status (*init)(SANE_Int*, void (*)(const char*, char*, char*)) = nullptr;
    SANE_Status (*getDevices)(const SANE_Device***, SANE_Bool) = nullptr;
    SANE_Status (*open)(const char*, SANE_Handle*) = nullptr;
    void (*close)(SANE_Handle) = nullptr;
    SANE_Status (*start)(SANE_Handle) = nullptr;
    SANE_Status (*getParameters)(SANE_Handle, SANE_Parameters*) = nullptr;
    SANE_Status (*read)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*) = nullptr;
    void (*cancel)(SANE_Handle) = nullptr;
    const SANE_Option_Descriptor* (*optionDescriptor)(SANE_Handle, SANE_Int) = nullptr;
    SANE_Status (*controlOption)(SANE_Handle, SANE_Int, int, void*, SANE_Int*) = nullptr;
    bool loaded = false;
};

template <class F>
bool Bind(void* module, const char* name, F& function)
{
    // dlsym gives a data pointer, which is cast to the function's type; a missing symbol leaves
    // null and false.
    function = reinterpret_cast<F>(dlsym(module, name));
    return function != nullptr;
}

const SaneLibrary& Sane()
{
    // The static runs its loader once, and every caller shares the result.
    static const SaneLibrary library = [] {
        SaneLibrary lib;
        void* module = dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return lib;
        const bool bound = Bind(module, "sane_init", lib.init) && Bind(module, "sane_get_devices", lib.getDevices) &&
                           Bind(module, "sane_open", lib.open) && Bind(module, "sane_close", lib.close) &&
                           Bind(module, "sane_start", lib.start) &&
                           Bind(module, "sane_get_parameters", lib.getParameters) &&
                           Bind(module, "sane_read", lib.read) && Bind(module, "sane_cancel", lib.cancel) &&
                           Bind(module, "sane_get_option_descriptor", lib.optionDescriptor) &&
                           Bind(module, "sane_control_option", lib.controlOption);
        SANE_Int version = 0;
        // Usable only when every function bound and sane_init succeeded; null is passed as
        // sane_init's authorisation callback.
        lib.loaded = bound && lib.init(&version, nullptr) == SANE_STATUS_GOOD;
        if (!lib.loaded)
            dlclose(module);  // the library stays loaded for the life of the program otherwise
        return lib;
    }();
    return library;
}

// A scanned page being assembled: 8-bit grey or 24-bit BGR rows, top row first.
struct Page {
    int32_t width = 0;
    int32_t height = 0;
    bool colour = false;
    int32_t pixelsPerMetre = 0;  // 0: the scanner did not say
    // width × channels bytes per row, without padding.
    std::vector<uint8_t> rows;
};

// The scanner's resolution in dots per inch (its "resolution" option, a whole number or a fixed-point
// one); 0 when it has none or cannot say.
double ScanResolution(SANE_Handle handle)
{
    SANE_Int count = 0;
    // In SANE, option 0's value is the number of options, so the search runs from 1.
    if (Sane().controlOption(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return 0.0;
    for (SANE_Int n = 1; n < count; ++n) {
        const SANE_Option_Descriptor* option = Sane().optionDescriptor(handle, n);
        if (!option || !option->name || std::strcmp(option->name, "resolution") != 0 ||
            (option->type != SANE_TYPE_INT && option->type != SANE_TYPE_FIXED) || option->size < SANE_Int(sizeof(SANE_Int)))
            continue;
        // A resolution may be a list (x, y): the first value is the horizontal one.
        std::vector<SANE_Int> value(size_t(option->size) / sizeof(SANE_Int) + 1, 0);
        if (Sane().controlOption(handle, n, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
            return 0.0;
        // Fixed values are scaled down by 65536; whole numbers are used as they are.
        return option->type == SANE_TYPE_FIXED ? value[0] / kSaneFixedScale : double(value[0]);
    }
    return 0.0;
}

// The sample of a SANE pixel at `index` (one channel) as a byte.
uint8_t Sample(const std::vector<uint8_t>& line, const SANE_Parameters& p, int32_t index)
{
    if (p.depth == 1)
        return (line[size_t(index) / 8] >> (7 - index % 8)) & 1 ? 0 : 255;  // a set bit is black
    if (p.depth == 16) {
        uint16_t value;
        // Copied rather than read through a cast, since the line bytes need not be aligned; only
        // the high byte is kept, so 0x1234 gives 0x12.
        std::memcpy(&value, line.data() + size_t(index) * 2, 2);
        return static_cast<uint8_t>(value >> 8);
    }
    return line[size_t(index)];
}

// The page of a DIB: bottom row first, rows padded to 4 bytes, a grey palette for 8 bits.
std::vector<uint8_t> PackedDib(const Page& page)
{
    const int bits = page.colour ? 24 : 8;
    // Rows padded to 4 bytes: 10 grey pixels take (80 + 31) / 32 × 4 = 12 bytes.
    const size_t stride = ((size_t(page.width) * bits + 31) / 32) * 4;
    const size_t paletteBytes = page.colour ? 0 : 256 * 4;
    // 40 bytes of BITMAPINFOHEADER come first, then the palette, then the rows. Zero-filling
    // leaves compression and colour counts at 0.
    std::vector<uint8_t> dib(40 + paletteBytes + stride * size_t(page.height), 0);
    auto put32 = [&](size_t at, int32_t v) { std::memcpy(dib.data() + at, &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(dib.data() + at, &v, 2); };
    put32(0, 40);
    put32(4, page.width);
    put32(8, page.height);
    put16(12, 1);
    put16(14, static_cast<uint16_t>(bits));
    put32(20, static_cast<int32_t>(stride * size_t(page.height)));
    put32(24, page.pixelsPerMetre);
    put32(28, page.pixelsPerMetre);
    for (size_t i = 0; i < paletteBytes / 4; ++i)
        for (int c = 0; c < 3; ++c)
            dib[40 + i * 4 + c] = static_cast<uint8_t>(i);
    const size_t rowBytes = size_t(page.width) * (bits / 8);
    // Source row y lands at DIB row height - 1 - y, so the top row ends up last.
    for (int32_t y = 0; y < page.height; ++y)
        std::memcpy(dib.data() + 40 + paletteBytes + stride * size_t(page.height - 1 - y),
                    page.rows.data() + rowBytes * size_t(y), rowBytes);
    return dib;
}

class SaneTwainSource : public TwainDataSource {
public:
    SaneTwainSource(const std::string& device, const std::string& productName)
        : TwainDataSource("SANE", "Scanner", productName.c_str()), device_(device)
    {
    }
    ~SaneTwainSource() override { Close(); }

protected:
    bool OnOpen() override { return Sane().open(device_.c_str(), &handle_) == SANE_STATUS_GOOD; }
    void OnClose() override
    {
        // The scanning thread uses the handle, so it must stop before the handle closes.
        StopScan();
        if (handle_)
            Sane().close(handle_);
        handle_ = nullptr;
    }
    bool OnEnable(bool) override
    {
        // A scan still running is stopped, and any earlier page is dropped, before the new thread
        // starts.
        StopScan();
        {
            std::lock_guard lock(mutex_);
            dib_.clear();
            pending_ = false;
        }
        scanner_ = std::thread([this] { ScanPage(); });
        return true;
    }
    void OnDisable() override { StopScan(); }
    bool PendingImageInfo(TW_IMAGEINFO& info) override
    {
        std::lock_guard lock(mutex_);
        return pending_ && ImageInfoOfPackedDib(dib_, info);
    }
    TW_UINT16 TransferPending(TW_HANDLE& dib) override
    {
        std::lock_guard lock(mutex_);
        if (!pending_)
            return TWRC_FAILURE;
        // The page is copied, so the source keeps it until EndPending or ResetPending clears it.
        dib = TwainAlloc(dib_.size());
        if (!dib)
            return TWRC_FAILURE;
        std::memcpy(TwainLock(dib), dib_.data(), dib_.size());
        TwainUnlock(dib);
        return TWRC_XFERDONE;
    }
    TW_INT32 EndPending() override
    {
        ResetPending();
        return 0;  // one page per acquisition
    }
    void ResetPending() override
    {
        std::lock_guard lock(mutex_);
        pending_ = false;
        dib_.clear();
        // clear() alone would keep the page's memory.
        dib_.shrink_to_fit();
    }

private:
    void StopScan()
    {
        if (scanner_.joinable()) {
            // sane_cancel makes a blocked sane_read return, so the join does not wait for the
            // scanner to finish.
            Sane().cancel(handle_);
            scanner_.join();
        }
    }

    // The scanner thread: reads every frame of one page.
    void ScanPage()
    {
        Page page;
        const bool scanned = ReadPage(page);
        if (scanned) {
            std::vector<uint8_t> dib = PackedDib(page);
            std::lock_guard lock(mutex_);
            // The page is stored under the lock before the message is posted, so a handler of that
            // message finds it pending.
            dib_ = std::move(dib);
            pending_ = true;
        }
        PostToApplication(scanned ? MSG_XFERREADY : MSG_CLOSEDSREQ);
    }

    bool ReadPage(Page& page)
    {
        // Read before the scan starts, while the options may still be asked; the page keeps it, so
        // that it lands at its true size.
        const double dpi = ScanResolution(handle_);
        // A bound that keeps the result in int32_t; 300 dpi gives 300 / 0.0254 ≈ 11811 pixels per
        // metre.
        if (dpi > 0.0 && dpi < 1e6)
            page.pixelsPerMetre = int32_t(std::lround(dpi / 0.0254));
        // One pass per frame: a single GRAY or RGB frame, or separate colour frames until
        // last_frame.
        for (;;) {
            if (Sane().start(handle_) != SANE_STATUS_GOOD)
                return false;
            SANE_Parameters p{};
            if (Sane().getParameters(handle_, &p) != SANE_STATUS_GOOD || p.pixels_per_line <= 0 ||
                p.bytes_per_line <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16))
                return false;
            const bool separate = p.format >= SANE_FRAME_RED && p.format <= SANE_FRAME_BLUE;
            const bool colour = p.format != SANE_FRAME_GRAY;
            // The first frame sets width and colour. Any later frame must be a single-channel
            // frame of the same width; a second GRAY or RGB frame fails.
            if (page.width == 0) {
                page.width = p.pixels_per_line;
                page.colour = colour;
            } else if (page.width != p.pixels_per_line || !separate) {
                return false;
            }
            if (!ReadFrame(p, page))
                return false;
            if (p.last_frame)
                return page.height > 0;
        }
    }

    bool ReadFrame(const SANE_Parameters& p, Page& page)
    {
        const int channels = page.colour ? 3 : 1;
        const size_t rowBytes = size_t(page.width) * channels;
        // Where a separate frame's channel goes in BGR: red 2, green 1, blue 0.
        const int channel = p.format == SANE_FRAME_RED ? 2 : p.format == SANE_FRAME_GREEN ? 1 : 0;  // BGR order
        std::vector<uint8_t> line(size_t(p.bytes_per_line));
        size_t filled = 0;
        int32_t row = 0;
        std::vector<uint8_t> chunk(64 * 1024);
        for (;;) {
            SANE_Int length = 0;
            const SANE_Status status = Sane().read(handle_, chunk.data(), SANE_Int(chunk.size()), &length);
            // EOF ends this frame only; ReadPage decides whether another follows.
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD)
                return false;
            for (SANE_Int i = 0; i < length; ++i) {
                // Lines are assembled byte by byte, so a line may span two chunks from sane_read.
                line[filled++] = chunk[size_t(i)];
                if (filled < line.size())
                    continue;
                filled = 0;
                // The first frame grows the page row by row; later channel frames reuse those rows
                // and grow it only when they are longer.
                if (row >= page.height) {
                    // The DIB's image size field is 32 bits.
                    if (size_t(row + 1) * rowBytes > size_t(INT32_MAX))
                        return false;  // larger than a DIB can hold
                    page.rows.resize(size_t(row + 1) * rowBytes, 0);
                    page.height = row + 1;
                }
                uint8_t* out = page.rows.data() + size_t(row) * rowBytes;
                for (int32_t x = 0; x < page.width; ++x) {
                    if (p.format == SANE_FRAME_RGB) {
                        for (int c = 0; c < 3; ++c)
                            out[x * 3 + (2 - c)] = Sample(line, p, x * 3 + c);
                    } else if (channels == 3) {
                        // A separate frame has one sample per pixel, written into that channel's
                        // slot.
                        out[x * 3 + channel] = Sample(line, p, x);
                    } else {
                        out[x] = Sample(line, p, x);
                    }
                }
                ++row;
            }
        }
        return true;
    }

    std::string device_;
    SANE_Handle handle_ = nullptr;
    std::thread scanner_;
    std::mutex mutex_;
    std::vector<uint8_t> dib_;
    bool pending_ = false;
};

// A TWAIN product name holds 33 characters.
constexpr size_t kProductNameLength = 33;

std::string ProductName(const SANE_Device& device)
{
    std::string name = std::string(device.vendor ? device.vendor : "") + " " + (device.model ? device.model : "");
    // With neither vendor nor model, only the space remains, and the device name is used; callers
    // skip devices without one.
    if (name == " ")
        name = device.name;
    return name.substr(0, kProductNameLength);
}

// Scanners of the same make and model are told apart by a number after the name ("... #2"), which is
// kept whole however long the name is.
std::string DistinctName(const std::string& name, const std::vector<std::string>& taken)
{
    std::string candidate = name;
    for (int n = 2; std::find(taken.begin(), taken.end(), candidate) != taken.end(); ++n) {
        const std::string suffix = " #" + std::to_string(n);
        // A 33-character name with " #2" keeps its first 30 characters, so the number is never
        // cut.
        candidate = name.substr(0, kProductNameLength - suffix.size()) + suffix;
    }
    return candidate;
}

} // namespace

std::vector<std::unique_ptr<TwainDataSource>> MakeSaneTwainSources()
{
    std::vector<std::unique_ptr<TwainDataSource>> sources;
    const SaneLibrary& sane = Sane();
    if (!sane.loaded)
        return sources;
    const SANE_Device** devices = nullptr;
    // 0 is sane_get_devices' local_only, so network scanners are listed too; the list ends with
    // null.
    if (sane.getDevices(&devices, 0) != SANE_STATUS_GOOD || !devices)
        return sources;
    std::vector<std::string> names;
    for (const SANE_Device** device = devices; *device; ++device) {
        if (!(*device)->name)
            continue;
        // Each name is made distinct from those taken earlier in this list, in device order.
        names.push_back(DistinctName(ProductName(**device), names));
        sources.push_back(std::make_unique<SaneTwainSource>((*device)->name, names.back()));
    }
    return sources;
}
