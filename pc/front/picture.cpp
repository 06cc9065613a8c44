// The picture service: PNG through libpng's simplified reader, our own
// scaling, the colours chosen and placed by libimagequant.
#include "pc/front/picture.h"

#include <dlfcn.h>
#include <libimagequant.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace pc::picture {
namespace {

// Larger pictures are refused rather than held in memory (a 8192 x 8192
// photograph is 200 MB as RGB already).
constexpr uint64_t kMaxPixels = 64u << 20;

// Source pixels and their weights for one output pixel of a row or column.
struct Tap {
    // weights[k] belongs to source pixel first + k.
    int first = 0;
    std::vector<float> weights;
};

// From `in` source pixels to `out`: a box filter (each output pixel the
// mean of the source it covers) when shrinking, linear interpolation when
// enlarging.
std::vector<Tap> taps(int in, int out) {
    // The weights of each output pixel add up to 1, so flat areas keep their colour. Shrinking 5
    // pixels to 2 gives a step of 2.5: output 0 takes pixels 0, 1, 2 with weights 0.4, 0.4, 0.2,
    // and output 1 takes pixels 2, 3, 4 with 0.2, 0.4, 0.4.
    std::vector<Tap> result(static_cast<size_t>(out));
    const double step = static_cast<double>(in) / out;
    for (int i = 0; i < out; ++i) {
        Tap &t = result[static_cast<size_t>(i)];
        if (step >= 1) {
            const double from = i * step, to = (i + 1) * step;
            t.first = static_cast<int>(std::floor(from));
            // A span ending exactly at 5 has pixel 4 as its last. The min keeps a rounding error
            // in `to` from reaching past the source.
            const int last = std::min(in - 1, static_cast<int>(std::ceil(to)) - 1);
            for (int j = t.first; j <= last; ++j) {
                const double cover = std::min(to, j + 1.0) - std::max(from, static_cast<double>(j));
                t.weights.push_back(static_cast<float>(cover / step));
            }
        } else {
            // Pixel centres are lined up, not edges. Enlarging 2 to 4, the centres are -0.25,
            // 0.25, 0.75 and 1.25; the outer two are clamped to 0 and 1, so the border repeats the
            // edge pixel.
            const double centre = std::clamp((i + 0.5) * step - 0.5, 0.0, in - 1.0);
            // Held to in - 2 so that the second weight also has a pixel: at centre 1 of 2 pixels,
            // first is 0 and the weights are 0 and 1. A source of one pixel gets a single weight
            // of 1.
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
    // A variable that is set but empty counts as not set.
    const char *set = std::getenv("OMP_NUM_THREADS");
    if (set && *set) return;
    using SetThreads = void (*)(int);
    // Looked up at run time, so the program needs no link to OpenMP itself; without that runtime
    // nothing happens.
    if (auto f = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) f(1);
}

// Rounds to nearest and clamps, since float sums may stray just outside 0 to 255.
uint8_t to_byte(float v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Owns the libimagequant handle, so each early return in quantize() releases it. A failed creation
// leaves p null, which the caller must test.
struct LiqAttr {
    liq_attr *p = liq_attr_create();
    ~LiqAttr() {
        if (p) liq_attr_destroy(p);
    }
};
// Empty until quantize() stores the image in p; declared after the attributes there, so it is
// destroyed before them.
struct LiqImage {
    liq_image *p = nullptr;
    ~LiqImage() {
        if (p) liq_image_destroy(p);
    }
};
struct LiqResult {
    liq_result *p = nullptr;
    ~LiqResult() {
        if (p) liq_result_destroy(p);
    }
};

// The squared distance is enough for comparing, and its maximum of 3 * 255 * 255 = 195075 fits an
// int.
int distance2(const piccolor_t &a, const liq_color &b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// The 16 colours of `rgb` chosen and each pixel given one: the kept entries
// hold their fixed values, the others what libimagequant chose, in 6 bits.
bool quantize(const Rgb &rgb, const picrequest_t &request, picresult_t &result,
              std::string &error) {
    const size_t pixels = static_cast<size_t>(rgb.width) * rgb.height;
    std::vector<uint8_t> rgba(pixels * 4);
    // libimagequant reads four bytes a pixel; the alpha of 255 makes every pixel opaque.
    for (size_t i = 0; i < pixels; ++i) {
        std::memcpy(&rgba[i * 4], &rgb.data[i * 3], 3);
        rgba[i * 4 + 3] = 255;
    }
    one_thread();
    LiqAttr attr;
    if (!attr.p) {
        error = "out of memory";
        return false;
    }
    liq_set_max_colors(attr.p, 16);
    // The adapter keeps 6 bits of each component: choose among those.
    liq_set_min_posterization(attr.p, 2);
    liq_set_speed(attr.p, 3);
    LiqImage image;
    // The library keeps a pointer to the pixels instead of a copy, so `rgba` must outlive the
    // image. Being declared earlier, it is destroyed later. The gamma of 0 selects the library's
    // default.
    image.p = liq_image_create_rgba(attr.p, rgba.data(), rgb.width, rgb.height, 0);
    if (!image.p) {
        error = "the colours cannot be chosen for a picture of this size";
        return false;
    }
    for (int i = 0; i < 16; ++i)
        if (request.keep & (1u << i)) {
            // Bit i of `keep` stands for palette entry i: 0x8001 keeps entries 0 and 15.
            const piccolor_t &c = request.fixed[i];
            liq_image_add_fixed_color(image.p, liq_color{c.r, c.g, c.b, 255});
        }
    LiqResult quantized;
    if (liq_image_quantize(image.p, attr.p, &quantized.p) != LIQ_OK) {
        error = "the colours cannot be chosen";
        return false;
    }
    // Has to be set before the remapping, which is the step that dithers.
    liq_set_dithering_level(quantized.p, request.dither ? 1.0f : 0.0f);
    std::vector<uint8_t> chosen(pixels);
    if (liq_write_remapped_image(quantized.p, image.p, chosen.data(), chosen.size()) != LIQ_OK) {
        error = "the colours cannot be placed";
        return false;
    }
    // Read after the remapping, because that step can still refine the palette. The result owns
    // it, so it must not be used once `quantized` is gone.
    const liq_palette *palette = liq_get_palette(quantized.p);
    const int n = std::min<int>(static_cast<int>(palette->count), 16);

    // Each kept entry takes the chosen colour nearest its value (the one
    // libimagequant was told to keep); the others fill the free entries.
    int slot_of[256];
    // Maps libimagequant's colour index to our palette entry; -1 means not placed yet.
    std::fill(std::begin(slot_of), std::end(slot_of), -1);
    for (int i = 0; i < 16; ++i) {
        // Each kept entry claims one colour that no earlier entry has claimed, so two entries with
        // equal values get different indexes. If the colours run out, best stays -1 and the entry
        // has no pixels, though it still holds its fixed value below.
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
        // Free entries that no chosen colour fills stay black.
        result.palette[i] = (request.keep & (1u << i)) ? request.fixed[i] : black;
    }
    int free_slot = 0;
    for (int j = 0; j < n; ++j) {
        if (slot_of[j] >= 0) continue;
        // A free entry is left whenever this runs: there are at most 16 colours, and the kept
        // entries have already claimed theirs. With entries 0 and 1 kept and 5 colours chosen, the
        // other three go to entries 2, 3 and 4.
        while (request.keep & (1u << free_slot))
            ++free_slot;
        slot_of[j] = free_slot;
        const liq_color &c = palette->entries[j];
        result.palette[free_slot] = piccolor_t{c.r, c.g, c.b};
        ++free_slot;
    }
    // Every entry in 6 bits, kept ones too.
    for (int i = 0; i < 16; ++i) {
        // Clearing the low two bits turns 255 into 252, which shown() expands to 255 again.
        piccolor_t &c = result.palette[i];
        c = piccolor_t{static_cast<uint8_t>(c.r & 0xFC), static_cast<uint8_t>(c.g & 0xFC),
                       static_cast<uint8_t>(c.b & 0xFC)};
    }

    // Comes from malloc because pic_free() releases it with free; after success the caller holds
    // it until then.
    result.pixels = static_cast<uint8_t *>(std::malloc(pixels));
    if (!result.pixels) {
        error = "out of memory";
        return false;
    }
    bool used[16] = {};
    for (size_t i = 0; i < pixels; ++i) {
        const int slot = chosen[i] < n ? slot_of[chosen[i]] : 0;
        result.pixels[i] = static_cast<uint8_t>(slot);
        used[slot] = true;
    }
    // Counts the entries that some pixel really uses, which can be fewer than the colours chosen.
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

} // namespace

bool read_png(const std::string &path, piccolor_t background, Rgb &out, std::string &error) {
    png_image image;
    // libpng's simplified reader requires a zeroed structure with its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = image.message[0] ? image.message : "not a PNG picture";
        png_image_free(&image);
        return false;
    }
    // Only the header has been read so far, so an oversized picture is refused before its buffer
    // is allocated. The 64-bit product cannot wrap, and 8192 x 8192 is exactly the limit and still
    // passes.
    if (static_cast<uint64_t>(image.width) * image.height > kMaxPixels) {
        char text[120];
        std::snprintf(text, sizeof text, "a %u x %u picture is too large (at most %llu pixels)",
                      image.width, image.height, static_cast<unsigned long long>(kMaxPixels));
        error = text;
        png_image_free(&image);
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which depends on it. A format without alpha makes libpng
    // blend transparent pixels over the background passed below.
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.data.assign(PNG_IMAGE_SIZE(image), 0);
    const png_color under{background.r, background.g, background.b};
    // A row stride of 0 means rows packed without gaps, the layout that fit() indexes.
    if (!png_image_finish_read(&image, &under, out.data.data(), 0, nullptr)) {
        error = image.message[0] ? image.message : "damaged PNG picture";
        png_image_free(&image);
        return false;
    }
    return true;
}

// The whole output starts as background, so the bars beside or above the picture need no drawing
// later, and an empty source gives a plain background.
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
    if (in.width <= 0 || in.height <= 0) return out;
    // The larger of the two fits: the whole picture inside, as large as it goes.
    int fw = width, fh = height;
    // Compares the two aspect ratios by cross-multiplying, without division. For 640 x 200 into
    // 320 x 200, 128000 exceeds 64000, so the width is filled and the height becomes 200 * 320 /
    // 640 = 100. The lower bound of 1 keeps a very thin picture visible.
    if (static_cast<int64_t>(in.width) * height > static_cast<int64_t>(in.height) * width)
        fh = std::max(
            1, static_cast<int>(std::lround(static_cast<double>(in.height) * width / in.width)));
    else
        fw = std::max(
            1, static_cast<int>(std::lround(static_cast<double>(in.width) * height / in.height)));
    fw = std::min(fw, width);
    fh = std::min(fh, height);
    // Centres the picture; an odd pixel left over goes to the right or the bottom.
    const int ox = (width - fw) / 2, oy = (height - fh) / 2;
    // Copied row by row, so a picture that already fits keeps its exact values.
    if (fw == in.width && fh == in.height) { // the right size already
        for (int y = 0; y < fh; ++y)
            std::copy_n(&in.data[static_cast<size_t>(y) * in.width * 3],
                        static_cast<size_t>(fw) * 3,
                        &out.data[(static_cast<size_t>(oy + y) * width + ox) * 3]);
        return out;
    }

    // Worked out once for each column and row, then reused for all pixels along it. The
    // intermediate rows stay in float so that rounding happens only once, in to_byte().
    const std::vector<Tap> across = taps(in.width, fw), down = taps(in.height, fh);
    // Rows first, into floats; then columns.
    std::vector<float> rows(static_cast<size_t>(fw) * in.height * 3);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < fw; ++x) {
            const Tap &t = across[static_cast<size_t>(x)];
            float sum[3] = {0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const uint8_t *p = &in.data[(static_cast<size_t>(y) * in.width + t.first + k) * 3];
                for (int c = 0; c < 3; ++c)
                    sum[c] += t.weights[k] * p[c];
            }
            float *q = &rows[(static_cast<size_t>(y) * fw + x) * 3];
            std::copy(sum, sum + 3, q);
        }
    for (int y = 0; y < fh; ++y) {
        const Tap &t = down[static_cast<size_t>(y)];
        for (int x = 0; x < fw; ++x) {
            float sum[3] = {0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                // `rows` is already fw pixels wide but still has the source's height, so the row
                // index is a source row.
                const float *p = &rows[((t.first + k) * fw + x) * 3];
                for (int c = 0; c < 3; ++c)
                    sum[c] += t.weights[k] * p[c];
            }
            uint8_t *q = &out.data[(static_cast<size_t>(oy + y) * width + ox + x) * 3];
            for (int c = 0; c < 3; ++c)
                q[c] = to_byte(sum[c]);
        }
    }
    return out;
}

uint8_t shown(uint8_t component) {
    // Expands 6 bits to 8 by repeating the top two bits at the bottom, so that the ends of the
    // range are reached: 63 gives 255, 32 gives 130 and 0 gives 0.
    const unsigned v6 = component >> 2;
    return static_cast<uint8_t>(v6 << 2 | v6 >> 4);
}

// Compares 3 x 3 neighbourhood means instead of single pixels, so the opposite errors of a dither
// pattern cancel out. Pictures of different or empty size give -1, which no real result can be.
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
                    // The sign is kept: a pixel that is too bright makes up for a neighbour that
                    // is too dark.
                    sum += a.data[i] - b.data[i];
                }
                across[(static_cast<size_t>(y) * w + x) * 3 + c] = sum;
            }
    double total = 0;
    for (int y = 0; y < h; ++y) {
        const int rows = std::min(h - 1, y + 1) - std::max(0, y - 1) + 1;
        for (int x = 0; x < w; ++x) {
            // The number of pixels really summed: 9 inside, 6 along an edge and 4 in a corner, if
            // the picture is at least 3 x 3.
            const int count = rows * (std::min(w - 1, x + 1) - std::max(0, x - 1) + 1);
            double d2 = 0;
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
                    sum += across[(static_cast<size_t>(yy) * w + x) * 3 + c];
                const double mean = static_cast<double>(sum) / count;
                d2 += mean * mean;
            }
            // The length of the mean difference in RGB: a picture 3 too high in red throughout
            // scores 3.
            total += std::sqrt(d2);
        }
    }
    return total / (static_cast<double>(w) * h);
}

} // namespace pc::picture

int pic_convert(const char *pngfile, const picrequest_t *request, picresult_t *result) {
    using namespace pc::picture;
    // Makes `pixels` null, so pic_free() works on every failure path. It also forgets an old
    // pointer, so a result used before must go through pic_free() first.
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
        // Gives back the full-size source before quantize() allocates its own buffers.
        source = Rgb{};
        if (!quantize(fitted, *request, *result, error)) {
            pic_free(result);
            std::snprintf(result->why, sizeof result->why, "%s", error.c_str());
            return -1;
        }
        // Measured against the fitted picture, so the loss from scaling is not counted, only that
        // from the 16 colours and their 6 bits.
        result->error = picture_error(fitted, shown_picture(*result, fitted.width, fitted.height));
    } catch (const std::bad_alloc &) {
        // The exception can come after quantize() has filled `pixels`, while the error is being
        // measured, so they are freed here too.
        pic_free(result);
        std::snprintf(result->why, sizeof result->why, "out of memory");
        return -1;
    }
    return 0;
}

void pic_free(picresult_t *result) {
    // free accepts null, and the pointer is cleared afterwards, so a second call does nothing. The
    // other fields keep their values.
    std::free(result->pixels);
    result->pixels = nullptr;
}
