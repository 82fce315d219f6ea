// Builds the pinyin table py_gb.txt from the Unihan readings (field kMandarin).
//
//   mervanta_gen_pinyin <Unihan_Readings.txt | Unihan_Readings.txt.bz2 | Unihan.zip> <py_gb.txt>
//
// One line per GBK character that has a Mandarin reading, ordered by GBK code: the character's
// two GBK bytes, one blank, its first reading in lower-case letters without tone marks (ü as v),
// CR LF. Plain C++ with iconv, so the build needs no script interpreter.

#ifdef MERVANTA_HAVE_BZIP2
#include <bzlib.h>
#endif
#include <iconv.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The readings are loaded whole by the reader that fits the file name, and the first reading of
// each code point goes into a hash map. main then walks the two-byte GBK codes upwards, converts
// each to a code point and looks it up; that walk, not the input, sets the order of the table. The
// output is collected in memory and the target opened last, so unreadable input or input without
// readings leaves an existing table untouched.
bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool readPlain(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // An empty file still counts as read here; main stops later because it finds no readings.
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

bool readBzip2(const std::string& path, std::string& out)
{
#ifndef MERVANTA_HAVE_BZIP2
    (void)path;
    (void)out;
    std::cerr << "built without libbz2: unpack the readings first\n";
    return false;
#else
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    int status = BZ_OK;
    BZFILE* bz = BZ2_bzReadOpen(&status, file, 0, 0, nullptr, 0);
    if (status != BZ_OK) {
        // libbz2 does not close the FILE it was given, so both ways out do it here.
        std::fclose(file);
        return false;
    }
    char buffer[65536];
    while (status == BZ_OK) {
        const int n = BZ2_bzRead(&status, bz, buffer, sizeof buffer);
        // The read that reaches the end reports BZ_STREAM_END and can still deliver bytes, so
        // these are kept too.
        if (status == BZ_OK || status == BZ_STREAM_END)
            out.append(buffer, size_t(n));
    }
    BZ2_bzReadClose(&status, bz);
    std::fclose(file);
    return !out.empty();
#endif
}

bool readZipEntry(const std::string& path, std::string& out)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return false;
    zip_stat_t stat;
    bool ok = false;
    // The entry is looked up by this exact name at the top level of the archive.
    if (zip_stat(archive, "Unihan_Readings.txt", 0, &stat) == 0) {
        if (zip_file_t* entry = zip_fopen(archive, "Unihan_Readings.txt", 0)) {
            out.resize(size_t(stat.size));
            // The string already has the full unpacked size, so a short read must count as failure
            // or the tail would be zero bytes.
            ok = zip_fread(entry, out.data(), stat.size) == zip_int64_t(stat.size);
            zip_fclose(entry);
        }
    }
    zip_close(archive);
    return ok;
}

// Decodes one UTF-8 sequence at text[i]; advances i.
char32_t nextCodePoint(const std::string& text, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // The lead byte tells how many bytes follow. For ā, C4 81, extra is 1 and value starts as 4;
    // the loop makes it 4 * 64 + 1 = 0x101.
    int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t value = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
    ++i;
    // The size check keeps a sequence cut off at the end of the text from being read past it.
    while (extra-- > 0 && i < text.size())
        value = (value << 6) | (byte(i++) & 0x3F);
    return value;
}

// A Mandarin reading as plain lower-case letters.
std::string plainSyllable(const std::string& reading)
{
    static const std::unordered_map<char32_t, char> letters = {
        {U'ā', 'a'}, {U'á', 'a'}, {U'ǎ', 'a'}, {U'à', 'a'}, {U'ē', 'e'}, {U'é', 'e'}, {U'ě', 'e'},
        {U'è', 'e'}, {U'ī', 'i'}, {U'í', 'i'}, {U'ǐ', 'i'}, {U'ì', 'i'}, {U'ō', 'o'}, {U'ó', 'o'},
        {U'ǒ', 'o'}, {U'ò', 'o'}, {U'ū', 'u'}, {U'ú', 'u'}, {U'ǔ', 'u'}, {U'ù', 'u'}, {U'ü', 'v'},
        {U'ǖ', 'v'}, {U'ǘ', 'v'}, {U'ǚ', 'v'}, {U'ǜ', 'v'}, {U'ń', 'n'}, {U'ň', 'n'}, {U'ǹ', 'n'},
        {U'ḿ', 'm'}, {U'ê', 'e'}, {U'ế', 'e'}, {U'ề', 'e'}};
    std::string result;
    for (size_t i = 0; i < reading.size();) {
        // A character that fits none of the cases is dropped, which also removes separate
        // combining marks. For example, lǚ becomes lv.
        const char32_t c = nextCodePoint(reading, i);
        if (c >= U'A' && c <= U'Z')
            result += char(c - U'A' + 'a');
        else if (c >= U'a' && c <= U'z')
            result += char(c);
        else if (auto it = letters.find(c); it != letters.end())
            result += it->second;
    }
    return result;
}

// Code point of a two-byte GBK character, 0 when the pair is not a character.
char32_t gbkToCodePoint(iconv_t converter, unsigned char lead, unsigned char trail)
{
    char in[2] = {char(lead), char(trail)};
    // Zeroed, so a conversion that writes nothing also returns 0.
    char32_t out[2] = {0, 0};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 2;
    size_t outLeft = sizeof out;
    // Resets the converter, so that a rejected pair cannot affect the next one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0)
        return 0;
    return out[0];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <Unihan readings (.txt, .txt.bz2 or Unihan.zip)> <py_gb.txt>\n";
        return 2;
    }
    const std::string source = argv[1];
    std::string text;
    const bool read = endsWith(source, ".bz2")   ? readBzip2(source, text)
                      : endsWith(source, ".zip") ? readZipEntry(source, text)
                                                 : readPlain(source, text);
    if (!read) {
        std::cerr << "cannot read the Unihan readings from " << source << "\n";
        return 1;
    }

    // kMandarin lines: "U+4E2D<TAB>kMandarin<TAB>zhōng zhòng"
    std::unordered_map<char32_t, std::string> readings;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("U+", 0) != 0)
            continue;
        const size_t tab1 = line.find('\t');
        // Without a first tab tab2 becomes npos as well, so the next test covers both.
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos || line.compare(tab1 + 1, tab2 - tab1 - 1, "kMandarin") != 0)
            continue;
        const char32_t code = char32_t(std::stoul(line.substr(2, tab1 - 2), nullptr, 16));
        std::string value = line.substr(tab2 + 1);
        // The input is read as bytes, so a file with CR LF line ends leaves a CR here.
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        // With a single reading find returns npos and substr takes the whole value; "zhōng zhòng"
        // gives "zhong".
        const std::string syllable = plainSyllable(value.substr(0, value.find(' ')));
        // emplace keeps the entry already there if a code point comes twice. Empty syllables are
        // left out, so each table line has a reading.
        if (!syllable.empty())
            readings.emplace(code, syllable);
    }
    if (readings.empty()) {
        std::cerr << "no kMandarin readings in " << source << "\n";
        return 1;
    }

    // The explicit byte order keeps iconv from putting a byte order mark first, which
    // gbkToCodePoint would return as the character. Its result is read directly as char32_t, which
    // relies on a little-endian machine.
    iconv_t converter = iconv_open("UTF-32LE", "GBK");
    if (converter == iconv_t(-1)) {
        std::cerr << "iconv cannot convert from GBK\n";
        return 1;
    }
    std::string output;
    size_t count = 0;
    // 126 lead bytes times 190 trail bytes, 0x7F being no trail byte in GBK, make 23940 pairs to
    // try.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const char32_t code = gbkToCodePoint(converter, (unsigned char)lead, (unsigned char)trail);
            // Pairs that are no character and characters without a reading both end up as end(),
            // so one test skips them.
            auto it = code ? readings.find(code) : readings.end();
            if (it == readings.end())
                continue;
            // The raw GBK bytes are written, not UTF-8: 中 gives D6 D0, a blank, zhong and CR LF,
            // ten bytes in all.
            output += char(lead);
            output += char(trail);
            output += ' ';
            output += it->second;
            output += "\r\n";
            ++count;
        }
    }
    iconv_close(converter);

    // Binary mode keeps the CR LF as written; text mode on Windows would add a second CR.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << output;
    if (!out) {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }
    std::cout << "py_gb.txt: " << count << " characters\n";
    return 0;
}
