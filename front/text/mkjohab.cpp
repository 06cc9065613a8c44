// Writes johab_data.cpp: every pair of bytes glibc's iconv reads as one Johab
// character, with its code point, for a build whose C library has no Johab
// (the web page's).
//
//   mkjohab OUT.cpp
#include <iconv.h>

#include <cstdint>
#include <cstdio>

// Tries lead bytes 0x84 to 0xFF, each with trail bytes 0x31 to 0xFE, and prints a row for each
// pair iconv accepts. The nested loops give the rows in ascending code order, which the binary
// search in johab_table_to_utf8 depends on.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkjohab OUT.cpp\n");
        return 2;
    }
    // Naming the byte order keeps iconv from writing a byte order mark, so one character is
    // exactly four bytes.
    iconv_t cd = iconv_open("UTF-32LE", "JOHAB");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "mkjohab: this C library's iconv has no JOHAB\n");
        return 1;
    }
    FILE *out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Made by mkjohab from glibc's iconv; not to be edited.\n"
                      "#include \"front/text/johab_data.h\"\n\n"
                      "namespace pc::front {\n\nconst JohabEntry kJohabTable[] = {\n");
    long count = 0;
    for (int lead = 0x84; lead <= 0xFF; ++lead)
        for (int trail = 0x31; trail <= 0xFE; ++trail) {
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            unsigned char buf[8];
            char *inp = in, *outp = reinterpret_cast<char *>(buf);
            size_t inleft = 2, outleft = sizeof buf;
            // Returns the descriptor to its initial state, so a pair that failed cannot affect the
            // next.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<size_t>(-1) ||
                inleft != 0 || sizeof buf - outleft != 4)
                continue;
            // Low byte first: 00 AC 00 00 gives 0xAC00.
            const uint32_t cp = buf[0] | buf[1] << 8 | buf[2] << 16 | uint32_t(buf[3]) << 24;
            std::fprintf(out, "{0x%02X%02X, 0x%X},%s", lead, trail, cp, ++count % 6 ? " " : "\n");
        }
    std::fprintf(out, "\n};\nconst size_t kJohabTableSize = %ld;\n\n} // namespace pc::front\n",
                 count);
    iconv_close(cd);
    // Buffered rows may reach the disk only here, so a full disk can first show as a failed close.
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
