// The picture service: PNG through libpng's simplified reader, our own
// scaling, the colours chosen and placed by libimagequant.
#include "front/picture/picture.h"

#include <dlfcn.h>
#include <libimagequant.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "pc/dos.h"

namespace pc::picture {
namespace {

// Larger pictures are refused rather than held in memory (a 8192 x 8192
// photograph is 200 MB as RGB already).
constexpr uint64_t kMaxPixels = 64u << 20;

// Source pixels and their weights for one output pixel of a row or column.
struct Tap {
    int first = 0;
    std::vector<float> weights;
};

// From `in` source pixels to `out`: a box filter (each output pixel the
// mean of the source it covers) when shrinking, linear interpolation when
// enlarging.
std::vector<Tap> taps(int in, int out) {
    std::vector<Tap> result(static_cast<size_t>(out));
    const double step = static_cast<double>(in) / out;
    for (int i = 0; i < out; ++i) {
        Tap &t = result[static_cast<size_t>(i)];
        if (step >= 1) {
            const double from = i * step, to = (i + 1) * step;
            t.first = static_cast<int>(std::floor(from));
            const int last = std::min(in - 1, static_cast<int>(std::ceil(to)) - 1);
            for (int j = t.first; j <= last; ++j) {
                const double cover = std::min(to, j + 1.0) - std::max(from, static_cast<double>(j));
                t.weights.push_back(static_cast<float>(cover / step));
            }
        } else {
            const double centre = std::clamp((i + 0.5) * step - 0.5, 0.0, in - 1.0);
            t.first = std::min(static_cast<int>(centre), std::max(0, in - 2));
            const double frac = centre - t.first;
            t.weights.push_back(static_cast<float>(1 - frac));
            if (in > 1) t.weights.push_back(static_cast<float>(frac));
        }
    }
    return result;
}

// libimagequant's OpenMP runtime starts a worker a core, and its workers
// spin between the short parallel steps: on a busy machine that took ten
// times as long as one thread. A user's own OMP_NUM_THREADS is kept.
void one_thread() {
    const char *set = std::getenv("OMP_NUM_THREADS");
    if (set && *set) return;
    using SetThreads = void (*)(int);
    if (auto f = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) f(1);
}

uint8_t to_byte(float v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

struct LiqAttr {
    liq_attr *p = nullptr;
    ~LiqAttr() {
        if (p) liq_attr_destroy(p);
    }
};
struct LiqImage {
    liq_image *p = nullptr;
    ~LiqImage() {
        if (p) liq_image_destroy(p);
    }
};
struct LiqHistogram {
    liq_histogram *p = nullptr;
    ~LiqHistogram() {
        if (p) liq_histogram_destroy(p);
    }
};
struct LiqResult {
    liq_result *p = nullptr;
    ~LiqResult() {
        if (p) liq_result_destroy(p);
    }
};

// The settings every choice of colours here is made with: one thread, at
// most `colours`, and only among the 6-bit values the adapter keeps.
bool settings(LiqAttr &attr, int colours, std::string &error) {
    one_thread();
    attr.p = liq_attr_create();
    if (!attr.p) {
        error = _("out of memory");
        return false;
    }
    liq_set_max_colors(attr.p, colours);
    liq_set_min_posterization(attr.p, 2);
    liq_set_speed(attr.p, 3);
    return true;
}

// The `width` x `height` pixels of `rgba` in at most `colours` colours,
// `fixed` among them: `chosen` (one byte a pixel) gets each pixel's entry
// of `palette`. `doing` names in the errors what failed first, the colours
// "chosen" or "placed".
bool remapped(const std::vector<uint8_t> &rgba, int width, int height, int colours,
              const std::vector<liq_color> &fixed, bool dither, const char *doing,
              std::vector<uint8_t> &chosen, liq_palette &palette, std::string &error) {
    LiqAttr attr;
    if (!settings(attr, colours, error)) return false;
    LiqImage image;
    image.p = liq_image_create_rgba(attr.p, rgba.data(), width, height, 0);
    if (!image.p) {
        error = std::string(_("the colours cannot be ")) + doing + _(" for a picture of this size");
        return false;
    }
    for (const liq_color &c : fixed)
        liq_image_add_fixed_color(image.p, c);
    LiqResult quantized;
    if (liq_image_quantize(image.p, attr.p, &quantized.p) != LIQ_OK) {
        error = std::string(_("the colours cannot be ")) + doing;
        return false;
    }
    liq_set_dithering_level(quantized.p, dither ? 1.0f : 0.0f);
    if (liq_write_remapped_image(quantized.p, image.p, chosen.data(), chosen.size()) != LIQ_OK) {
        error = _("the colours cannot be placed");
        return false;
    }
    palette = *liq_get_palette(quantized.p);
    return true;
}

int distance2(const piccolor_t &a, const liq_color &b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// Each kept entry takes the chosen colour nearest its value (the one
// libimagequant was told to keep); the others fill the free entries.
// slot_of[j]: the entry chosen colour j went to.
void place(const liq_palette *palette, int n, const picrequest_t &request, int slot_of[256],
           piccolor_t out[16]) {
    std::fill(slot_of, slot_of + 256, -1);
    for (int i = 0; i < 16; ++i) {
        if (!(request.keep & (1u << i))) continue;
        int best = -1;
        for (int j = 0; j < n; ++j)
            if (slot_of[j] < 0 &&
                (best < 0 || distance2(request.fixed[i], palette->entries[j]) <
                                 distance2(request.fixed[i], palette->entries[best])))
                best = j;
        if (best >= 0) slot_of[best] = i;
    }
    for (int i = 0; i < 16; ++i) {
        const piccolor_t black{0, 0, 0};
        out[i] = (request.keep & (1u << i)) ? request.fixed[i] : black;
    }
    int free_slot = 0;
    for (int j = 0; j < n; ++j) {
        if (slot_of[j] >= 0) continue;
        while (request.keep & (1u << free_slot))
            ++free_slot;
        slot_of[j] = free_slot;
        const liq_color &c = palette->entries[j];
        out[free_slot] = piccolor_t{c.r, c.g, c.b};
        ++free_slot;
    }
}

// Every entry in 6 bits, kept ones too.
void six_bits(piccolor_t palette[16]) {
    for (int i = 0; i < 16; ++i) {
        piccolor_t &c = palette[i];
        c = piccolor_t{static_cast<uint8_t>(c.r & 0xFC), static_cast<uint8_t>(c.g & 0xFC),
                       static_cast<uint8_t>(c.b & 0xFC)};
    }
}

// The 16 colours of `rgb` chosen and each pixel given one: the kept entries
// hold their fixed values, the others what libimagequant chose, in 6 bits.
bool quantize(const Rgb &rgb, const picrequest_t &request, picresult_t &result,
              std::string &error) {
    const size_t pixels = static_cast<size_t>(rgb.width) * rgb.height;
    std::vector<uint8_t> rgba(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        std::memcpy(&rgba[i * 4], &rgb.data[i * 3], 3);
        rgba[i * 4 + 3] = 255;
    }
    std::vector<liq_color> fixed;
    for (int i = 0; i < 16; ++i)
        if (request.keep & (1u << i)) {
            const piccolor_t &c = request.fixed[i];
            fixed.push_back(liq_color{c.r, c.g, c.b, 255});
        }
    std::vector<uint8_t> chosen(pixels);
    liq_palette palette;
    if (!remapped(rgba, rgb.width, rgb.height, 16, fixed, request.dither != 0, "chosen", chosen,
                  palette, error))
        return false;
    const int n = std::min<int>(static_cast<int>(palette.count), 16);

    int slot_of[256];
    place(&palette, n, request, slot_of, result.palette);
    six_bits(result.palette);

    result.pixels = static_cast<uint8_t *>(std::malloc(pixels));
    if (!result.pixels) {
        error = _("out of memory");
        return false;
    }
    bool used[16] = {};
    for (size_t i = 0; i < pixels; ++i) {
        const int slot = chosen[i] < n ? slot_of[chosen[i]] : 0;
        result.pixels[i] = static_cast<uint8_t>(slot);
        used[slot] = true;
    }
    result.used = static_cast<int16_t>(std::count(std::begin(used), std::end(used), true));
    return true;
}

// A pixel that is drawn: no alpha, or at least half covered.
bool opaque(const Rgb &rgb, size_t i) {
    return rgb.alpha.empty() || rgb.alpha[i] >= 128;
}

int nearest(const piccolor_t *palette, const bool *allowed, int r, int g, int b) {
    int best = -1, best_d = 0;
    for (int k = 0; k < 16; ++k) {
        if (!allowed[k]) continue;
        const int dr = palette[k].r - r, dg = palette[k].g - g, db = palette[k].b - b;
        const int d = dr * dr + dg * dg + db * db;
        if (best < 0 || d < best_d) best = k, best_d = d;
    }
    return best;
}

// The 16 colours of a scene: the drawn pixels of all its pictures in one
// histogram, each picture's pixels weighed by `scale` times its share.
bool scene_palette(const std::vector<Rgb> &pictures, const picrequest_t *requests,
                   const std::vector<double> &scale, piccolor_t palette[16], std::string &error) {
    const size_t count = pictures.size();
    std::vector<size_t> drawn(count, 0);
    size_t largest = 1;
    for (size_t p = 0; p < count; ++p) {
        const size_t pixels = static_cast<size_t>(pictures[p].width) * pictures[p].height;
        for (size_t i = 0; i < pixels; ++i)
            drawn[p] += opaque(pictures[p], i);
        largest = std::max(largest, drawn[p]);
    }
    std::unordered_map<uint32_t, double> weight;
    for (size_t p = 0; p < count; ++p) {
        if (drawn[p] == 0) continue;
        const double w = scale[p] * static_cast<double>(largest) / static_cast<double>(drawn[p]);
        const Rgb &rgb = pictures[p];
        const size_t pixels = static_cast<size_t>(rgb.width) * rgb.height;
        for (size_t i = 0; i < pixels; ++i)
            if (opaque(rgb, i))
                weight[static_cast<uint32_t>(rgb.data[i * 3]) << 16 |
                       static_cast<uint32_t>(rgb.data[i * 3 + 1]) << 8 | rgb.data[i * 3 + 2]] += w;
    }
    std::vector<liq_histogram_entry> entries;
    entries.reserve(weight.size());
    for (const auto &[colour, w] : weight)
        entries.push_back(liq_histogram_entry{liq_color{static_cast<uint8_t>(colour >> 16),
                                                        static_cast<uint8_t>(colour >> 8),
                                                        static_cast<uint8_t>(colour), 255},
                                              static_cast<unsigned>(std::max(1.0, std::round(w)))});

    LiqAttr attr;
    if (!settings(attr, 16, error)) return false;
    LiqHistogram histogram;
    histogram.p = liq_histogram_create(attr.p);
    if (!histogram.p) {
        error = _("out of memory");
        return false;
    }
    if (!entries.empty() &&
        liq_histogram_add_colors(histogram.p, attr.p, entries.data(),
                                 static_cast<int>(entries.size()), 0) != LIQ_OK) {
        error = _("the colours cannot be chosen");
        return false;
    }
    const picrequest_t &first = requests[0];
    for (int i = 0; i < 16; ++i)
        if (first.keep & (1u << i)) {
            const piccolor_t &c = first.fixed[i];
            liq_histogram_add_fixed_color(histogram.p, liq_color{c.r, c.g, c.b, 255}, 0);
        }
    LiqResult quantized;
    if (liq_histogram_quantize(histogram.p, attr.p, &quantized.p) != LIQ_OK) {
        error = _("the colours cannot be chosen");
        return false;
    }
    const liq_palette *chosen = liq_get_palette(quantized.p);
    int slot_of[256];
    place(chosen, std::min<int>(static_cast<int>(chosen->count), 16), first, slot_of, palette);

    // The transparent entry is of no use to the pictures that have one: it
    // takes the free colour those pictures need least.
    int clear = -1;
    for (size_t p = 0; p < count && clear < 0; ++p)
        clear = requests[p].clear;
    if (clear >= 0 && !(first.keep & (1u << clear))) {
        long need[16] = {};
        bool all[16];
        std::fill(std::begin(all), std::end(all), true);
        for (size_t p = 0; p < count; ++p) {
            if (requests[p].clear < 0) continue;
            const Rgb &rgb = pictures[p];
            const size_t pixels = static_cast<size_t>(rgb.width) * rgb.height;
            for (size_t i = 0; i < pixels; ++i)
                if (opaque(rgb, i))
                    need[nearest(palette, all, rgb.data[i * 3], rgb.data[i * 3 + 1],
                                 rgb.data[i * 3 + 2])]++;
        }
        int least = clear;
        for (int k = 0; k < 16; ++k)
            if (!(first.keep & (1u << k)) && need[k] < need[least]) least = k;
        std::swap(palette[least], palette[clear]);
    }
    six_bits(palette);
    return true;
}

// `rgb` in the colours of `palette` as it is, leaving out entry `clear`
// (when 0-15), which the transparent pixels get.
bool remap(const Rgb &rgb, const piccolor_t *palette, int clear, int16_t dither,
           picresult_t &result, std::string &error) {
    bool allowed[16];
    for (int k = 0; k < 16; ++k)
        allowed[k] = k != clear;
    // libimagequant is given each colour once.
    std::vector<liq_color> distinct;
    for (int k = 0; k < 16; ++k) {
        if (!allowed[k]) continue;
        const liq_color c{palette[k].r, palette[k].g, palette[k].b, 255};
        bool seen = false;
        for (const liq_color &d : distinct)
            seen = seen || (d.r == c.r && d.g == c.g && d.b == c.b);
        if (!seen) distinct.push_back(c);
    }
    const size_t pixels = static_cast<size_t>(rgb.width) * rgb.height;
    result.pixels = static_cast<uint8_t *>(std::malloc(pixels));
    if (!result.pixels) {
        error = _("out of memory");
        return false;
    }
    std::memcpy(result.palette, palette, sizeof result.palette);
    std::vector<uint8_t> chosen(pixels, 0);
    std::vector<int> slot_of;
    if (distinct.size() == 1) {
        slot_of.push_back(nearest(palette, allowed, distinct[0].r, distinct[0].g, distinct[0].b));
    } else {
        // Transparent pixels in a colour of the palette: nothing of them is
        // spread to their neighbours by the dithering.
        std::vector<uint8_t> rgba(pixels * 4);
        for (size_t i = 0; i < pixels; ++i) {
            if (opaque(rgb, i))
                std::memcpy(&rgba[i * 4], &rgb.data[i * 3], 3);
            else
                std::memcpy(&rgba[i * 4], &distinct[0], 3);
            rgba[i * 4 + 3] = 255;
        }
        liq_palette used;
        if (!remapped(rgba, rgb.width, rgb.height, static_cast<int>(distinct.size()), distinct,
                      dither != 0, "placed", chosen, used, error))
            return false;
        for (unsigned j = 0; j < used.count; ++j)
            slot_of.push_back(
                nearest(palette, allowed, used.entries[j].r, used.entries[j].g, used.entries[j].b));
    }
    bool used[16] = {};
    result.cleared = 0;
    for (size_t i = 0; i < pixels; ++i) {
        int slot;
        if (!opaque(rgb, i)) {
            slot = clear;
            result.cleared++;
        } else {
            slot = chosen[i] < slot_of.size() ? slot_of[chosen[i]] : slot_of[0];
        }
        result.pixels[i] = static_cast<uint8_t>(slot);
        used[slot] = true;
    }
    result.used = static_cast<int16_t>(std::count(std::begin(used), std::end(used), true));
    return true;
}

// What the screen shows for an indexed picture.
Rgb shown_picture(const picresult_t &result, int width, int height) {
    Rgb out;
    out.width = width;
    out.height = height;
    const size_t pixels = static_cast<size_t>(width) * height;
    out.data.resize(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) {
        const piccolor_t &c = result.palette[result.pixels[i] & 15];
        out.data[i * 3] = shown(c.r);
        out.data[i * 3 + 1] = shown(c.g);
        out.data[i * 3 + 2] = shown(c.b);
    }
    return out;
}

// How often a scene's palette is chosen at most for one start, each time
// weighed anew.
constexpr int kSceneRounds = 4;
// The powers of each picture's size its weight starts from, tried in turn.
constexpr double kScenePowers[] = {0.25, 0.5, 0.75};

// One picture of a scene in its palette, with its colour error: transparent
// pixels are seen as they were, so they add nothing, and the mean is of the
// others.
bool scene_picture(const Rgb &rgb, const piccolor_t *palette, const picrequest_t &request,
                   picresult_t &result, std::string &error) {
    if (!remap(rgb, palette, request.clear, request.dither, result, error)) return false;
    Rgb seen = shown_picture(result, rgb.width, rgb.height);
    const size_t pixels = static_cast<size_t>(rgb.width) * rgb.height;
    for (size_t k = 0; k < pixels; ++k)
        if (!opaque(rgb, k)) std::memcpy(&seen.data[k * 3], &rgb.data[k * 3], 3);
    const double drawn = static_cast<double>(pixels - static_cast<size_t>(result.cleared));
    result.error = drawn > 0 ? picture_error(rgb, seen) * static_cast<double>(pixels) / drawn : 0;
    return true;
}

} // namespace

namespace {

uint32_t big_endian(const uint8_t *b) {
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
           static_cast<uint32_t>(b[2]) << 8 | b[3];
}

// The chunks of the PNG `path` that the picture is made of, read into
// `png` with the signature: every chunk but the text ones (tEXt, zTXt,
// iTXt), which say nothing of the pixels and would be held in memory whole,
// whatever size their header claims. Each chunk's length is checked against
// what the file holds before anything is kept, so no header makes the
// reader allocate more than the file's own size. The file opens as the
// other programs open theirs: a regular file only, never waited on.
bool picture_chunks(const std::string &path, std::vector<uint8_t> &png, std::string &error) {
    FILE *f = dos_fopen_arg(path.c_str());
    if (!f) {
        error = errno == ENOENT && access(path.c_str(), F_OK) == 0
                    ? "not a regular file (a FIFO or a device)"
                    : std::strerror(errno);
        return false;
    }
    struct stat st {};
    const long long size = fstat(fileno(f), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.assign(8, 0);
    bool ok = std::fread(png.data(), 1, 8, f) == 8 && std::memcmp(png.data(), kSignature, 8) == 0;
    if (!ok) error = _("not a PNG picture");
    long long at = 8;
    while (ok) {
        uint8_t head[8];
        if (std::fread(head, 1, 8, f) != 8) {
            error = _("damaged PNG picture (it ends before its last chunk)");
            ok = false;
            break;
        }
        const uint32_t length = big_endian(head);
        // The chunk's data and its CRC.
        const long long rest = static_cast<long long>(length) + 4;
        at += 8;
        if (length > 0x7FFFFFFFu || at + rest > size) {
            error = _("damaged PNG picture (a chunk runs past the end of the file)");
            ok = false;
            break;
        }
        const bool text = std::memcmp(head + 4, "tEXt", 4) == 0 ||
                          std::memcmp(head + 4, "zTXt", 4) == 0 ||
                          std::memcmp(head + 4, "iTXt", 4) == 0;
        if (text) {
            ok = std::fseek(f, static_cast<long>(rest), SEEK_CUR) == 0;
        } else {
            const size_t from = png.size();
            png.insert(png.end(), head, head + 8);
            png.resize(from + 8 + static_cast<size_t>(rest));
            ok = std::fread(png.data() + from + 8, 1, static_cast<size_t>(rest), f) ==
                 static_cast<size_t>(rest);
        }
        if (!ok) error = _("damaged PNG picture (it cannot be read whole)");
        at += rest;
        if (ok && std::memcmp(head + 4, "IEND", 4) == 0) break;
    }
    std::fclose(f);
    return ok;
}

} // namespace

bool read_png(const std::string &path, piccolor_t background, Rgb &out, std::string &error,
              bool keep_alpha) {
    std::vector<uint8_t> png;
    if (!picture_chunks(path, png, error)) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        error = image.message[0] ? image.message : _("not a PNG picture");
        png_image_free(&image);
        return false;
    }
    if (static_cast<uint64_t>(image.width) * image.height > kMaxPixels) {
        char text[120];
        std::snprintf(text, sizeof text, "a %u x %u picture is too large (at most %llu pixels)",
                      image.width, image.height, static_cast<unsigned long long>(kMaxPixels));
        error = text;
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.alpha.clear();
    if (!keep_alpha) {
        image.format = PNG_FORMAT_RGB;
        out.data.assign(PNG_IMAGE_SIZE(image), 0);
        const png_color under{background.r, background.g, background.b};
        if (!png_image_finish_read(&image, &under, out.data.data(), 0, nullptr)) {
            error = image.message[0] ? image.message : _("damaged PNG picture");
            png_image_free(&image);
            return false;
        }
        return true;
    }
    // The colours as they are (not premultiplied), then laid on the background
    // here, with the coverage kept.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        error = image.message[0] ? image.message : _("damaged PNG picture");
        png_image_free(&image);
        return false;
    }
    const size_t pixels = static_cast<size_t>(out.width) * out.height;
    out.data.resize(pixels * 3);
    out.alpha.resize(pixels);
    const uint8_t under[3] = {background.r, background.g, background.b};
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned a = rgba[i * 4 + 3];
        for (int c = 0; c < 3; ++c)
            out.data[i * 3 + c] =
                static_cast<uint8_t>((rgba[i * 4 + c] * a + under[c] * (255 - a) + 127) / 255);
        out.alpha[i] = static_cast<uint8_t>(a);
    }
    return true;
}

Rgb fit(const Rgb &in, int width, int height, piccolor_t background) {
    Rgb out;
    out.width = width;
    out.height = height;
    out.data.resize(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < out.data.size(); i += 3) {
        out.data[i] = background.r;
        out.data[i + 1] = background.g;
        out.data[i + 2] = background.b;
    }
    // Around a picture with alpha, nothing: transparent.
    const bool alpha = !in.alpha.empty();
    if (alpha) out.alpha.assign(static_cast<size_t>(width) * height, 0);
    if (in.width <= 0 || in.height <= 0) return out;
    // The larger of the two fits: the whole picture inside, as large as it goes.
    int fw = width, fh = height;
    if (static_cast<int64_t>(in.width) * height > static_cast<int64_t>(in.height) * width)
        fh = std::max(
            1, static_cast<int>(std::lround(static_cast<double>(in.height) * width / in.width)));
    else
        fw = std::max(
            1, static_cast<int>(std::lround(static_cast<double>(in.width) * height / in.height)));
    fw = std::min(fw, width);
    fh = std::min(fh, height);
    const int ox = (width - fw) / 2, oy = (height - fh) / 2;
    if (fw == in.width && fh == in.height) { // the right size already
        for (int y = 0; y < fh; ++y) {
            std::copy_n(&in.data[static_cast<size_t>(y) * in.width * 3],
                        static_cast<size_t>(fw) * 3,
                        &out.data[(static_cast<size_t>(oy + y) * width + ox) * 3]);
            if (alpha)
                std::copy_n(&in.alpha[static_cast<size_t>(y) * in.width], static_cast<size_t>(fw),
                            &out.alpha[static_cast<size_t>(oy + y) * width + ox]);
        }
        return out;
    }

    // The coverage scaled as a fourth component beside the colour.
    const int nc = alpha ? 4 : 3;
    auto source = [&](size_t pixel, int c) -> float {
        return c < 3 ? in.data[pixel * 3 + c] : in.alpha[pixel];
    };
    const std::vector<Tap> across = taps(in.width, fw), down = taps(in.height, fh);
    // Rows first, into floats; then columns.
    std::vector<float> rows(static_cast<size_t>(fw) * in.height * nc);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < fw; ++x) {
            const Tap &t = across[static_cast<size_t>(x)];
            float sum[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const size_t p = static_cast<size_t>(y) * in.width + t.first + k;
                for (int c = 0; c < nc; ++c)
                    sum[c] += t.weights[k] * source(p, c);
            }
            float *q = &rows[(static_cast<size_t>(y) * fw + x) * nc];
            std::copy(sum, sum + nc, q);
        }
    for (int y = 0; y < fh; ++y) {
        const Tap &t = down[static_cast<size_t>(y)];
        for (int x = 0; x < fw; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const float *p = &rows[((t.first + k) * fw + x) * nc];
                for (int c = 0; c < nc; ++c)
                    sum[c] += t.weights[k] * p[c];
            }
            const size_t at = static_cast<size_t>(oy + y) * width + ox + x;
            uint8_t *q = &out.data[at * 3];
            for (int c = 0; c < 3; ++c)
                q[c] = to_byte(sum[c]);
            if (alpha) out.alpha[at] = to_byte(sum[3]);
        }
    }
    return out;
}

uint8_t shown(uint8_t component) {
    const unsigned v6 = component >> 2;
    return static_cast<uint8_t>(v6 << 2 | v6 >> 4);
}

double picture_error(const Rgb &a, const Rgb &b) {
    if (a.width != b.width || a.height != b.height || a.width <= 0 || a.height <= 0) return -1;
    const int w = a.width, h = a.height;
    const size_t n = static_cast<size_t>(w) * h * 3;
    // The differences, summed over each pixel's row of three, then over its
    // column of three (fewer at the edges, where the mean is of fewer).
    std::vector<int> across(n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx) {
                    const size_t i = (static_cast<size_t>(y) * w + xx) * 3 + c;
                    sum += a.data[i] - b.data[i];
                }
                across[(static_cast<size_t>(y) * w + x) * 3 + c] = sum;
            }
    double total = 0;
    for (int y = 0; y < h; ++y) {
        const int rows = std::min(h - 1, y + 1) - std::max(0, y - 1) + 1;
        for (int x = 0; x < w; ++x) {
            const int count = rows * (std::min(w - 1, x + 1) - std::max(0, x - 1) + 1);
            double d2 = 0;
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
                    sum += across[(static_cast<size_t>(yy) * w + x) * 3 + c];
                const double mean = static_cast<double>(sum) / count;
                d2 += mean * mean;
            }
            total += std::sqrt(d2);
        }
    }
    return total / (static_cast<double>(w) * h);
}

} // namespace pc::picture

int pic_convert(const char *pngfile, const picrequest_t *request, picresult_t *result) {
    using namespace pc::picture;
    std::memset(result, 0, sizeof *result);
    std::string error;
    try {
        Rgb source;
        if (!read_png(pngfile, request->background, source, error)) {
            std::snprintf(result->why, sizeof result->why, "%s", error.c_str());
            return -1;
        }
        result->srcwidth = source.width;
        result->srcheight = source.height;
        const Rgb fitted = fit(source, request->width, request->height, request->background);
        source = Rgb{};
        if (!quantize(fitted, *request, *result, error)) {
            pic_free(result);
            std::snprintf(result->why, sizeof result->why, "%s", error.c_str());
            return -1;
        }
        result->error = picture_error(fitted, shown_picture(*result, fitted.width, fitted.height));
    } catch (const std::bad_alloc &) {
        pic_free(result);
        std::snprintf(result->why, sizeof result->why, "out of memory");
        return -1;
    }
    return 0;
}

void pic_free(picresult_t *result) {
    std::free(result->pixels);
    result->pixels = nullptr;
}

int pic_convert_scene(int count, const char *const *pngfiles, const picrequest_t *requests,
                      const piccolor_t *onto, picresult_t *results, int *failed, char *why,
                      size_t whysize) {
    using namespace pc::picture;
    *failed = -1;
    for (int i = 0; i < count; ++i)
        std::memset(&results[i], 0, sizeof results[i]);
    auto fail = [&](int which, const std::string &error) {
        for (int i = 0; i < count; ++i)
            pic_free(&results[i]);
        *failed = which;
        std::snprintf(why, whysize, "%s", error.c_str());
        return -1;
    };
    if (count < 1) return fail(-1, "no picture");
    std::string error;
    try {
        std::vector<Rgb> fitted(static_cast<size_t>(count));
        std::vector<std::pair<int, int>> size(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const picrequest_t &r = requests[i];
            Rgb source;
            if (!read_png(pngfiles[i], r.background, source, error, r.clear >= 0))
                return fail(i, error);
            size[static_cast<size_t>(i)] = {source.width, source.height};
            fitted[static_cast<size_t>(i)] = fit(source, r.width, r.height, r.background);
        }
        piccolor_t palette[16];
        if (onto != nullptr) {
            std::memcpy(palette, onto, sizeof palette);
            six_bits(palette);
            for (int i = 0; i < count; ++i)
                if (!scene_picture(fitted[static_cast<size_t>(i)], palette, requests[i], results[i],
                                   error))
                    return fail(i, error);
        } else {
            // Each picture's error with a palette of its own is what it could
            // have; the scene's palette is chosen again with more weight on the
            // pictures that lose most against it, and the round whose worst loss
            // is least is kept.
            std::vector<double> own(static_cast<size_t>(count));
            // What picconv makes of each picture alone: a picture with
            // transparent parts through the same steps, on its own.
            for (int i = 0; i < count; ++i) {
                picresult_t alone;
                std::memset(&alone, 0, sizeof alone);
                const picrequest_t &r = requests[i];
                const Rgb &rgb = fitted[static_cast<size_t>(i)];
                piccolor_t its_own[16];
                bool ok;
                if (r.clear >= 0)
                    ok = scene_palette(std::vector<Rgb>{rgb}, &r, std::vector<double>{1.0}, its_own,
                                       error) &&
                         scene_picture(rgb, its_own, r, alone, error);
                else if ((ok = quantize(rgb, r, alone, error)))
                    alone.error = picture_error(rgb, shown_picture(alone, rgb.width, rgb.height));
                pic_free(&alone);
                if (!ok) return fail(i, error);
                own[static_cast<size_t>(i)] = std::max(0.25, alone.error);
            }
            // Each picture weighed first by a power of its size (a small face
            // counts for more than its pixels), then anew round by round.
            std::vector<double> scale(static_cast<size_t>(count));
            std::vector<picresult_t> trial(static_cast<size_t>(count));
            double best = -1;
            for (double power : kScenePowers) {
                for (size_t i = 0; i < scale.size(); ++i)
                    scale[i] = std::pow(static_cast<double>(fitted[i].width * fitted[i].height) /
                                            (640.0 * 480.0),
                                        power);
                for (int round = 0; round < kSceneRounds && best != 0; ++round) {
                    if (!scene_palette(fitted, requests, scale, palette, error))
                        return fail(-1, error);
                    std::vector<double> loss(static_cast<size_t>(count));
                    double worst = 0, mean = 0;
                    for (int i = 0; i < count; ++i) {
                        picresult_t &t = trial[static_cast<size_t>(i)];
                        std::memset(&t, 0, sizeof t);
                        if (!scene_picture(fitted[static_cast<size_t>(i)], palette, requests[i], t,
                                           error)) {
                            for (picresult_t &u : trial)
                                pic_free(&u);
                            return fail(i, error);
                        }
                        loss[static_cast<size_t>(i)] = t.error / own[static_cast<size_t>(i)];
                        worst = std::max(worst, loss[static_cast<size_t>(i)]);
                        mean += loss[static_cast<size_t>(i)] / count;
                    }
                    if (best < 0 || worst < best) {
                        best = worst;
                        for (int i = 0; i < count; ++i) {
                            pic_free(&results[i]);
                            results[i] = trial[static_cast<size_t>(i)];
                        }
                    } else {
                        for (picresult_t &u : trial)
                            pic_free(&u);
                    }
                    // Good enough, or nothing to weigh: stop.
                    if (count == 1 || worst <= 1.05) best = 0;
                    for (size_t i = 0; i < scale.size(); ++i)
                        scale[i] *= std::pow(loss[i] / mean, 3.0);
                }
            }
        }
        for (int i = 0; i < count; ++i) {
            results[i].srcwidth = size[static_cast<size_t>(i)].first;
            results[i].srcheight = size[static_cast<size_t>(i)].second;
        }
    } catch (const std::bad_alloc &) {
        return fail(-1, "out of memory");
    }
    return 0;
}
