// SPDX-License-Identifier: Zlib
// Bounded string routines: every write stays inside the size the caller gives.
#include "lib/strings/strings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Lists longer than this are probably missing their terminating null.
constexpr int kListWarnCount = 100;

// A fixed set of characters, so the result does not change with the C locale as isspace can.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

unsigned length(const char* text) { return static_cast<unsigned>(std::strlen(text)); }

// Appends the va_list strings to dst within size - 1 characters.
void append_list(int size, char* dst, va_list strings) {
    if (size <= 0) {
        return;
    }
    // Cannot wrap, because size is at least 1 here.
    const unsigned capacity = static_cast<unsigned>(size) - 1;
    int count = 0;
    while (const char* text = va_arg(strings, const char*)) {
        if (++count > kListWarnCount) {
            std::fputs("No NULL to terminate string concatenation", stderr);
        }
        // Measured again for each string, since the text in dst has grown by the one before.
        const unsigned used = length(dst);
        const unsigned needed = length(text);
        // The first test keeps capacity - used from wrapping when dst already holds too much. With
        // size 8 and "abc" in dst, capacity is 7 and 4 characters are free: "defg" fits exactly,
        // "defgh" is cut to "defg".
        if (used <= capacity && needed <= capacity - used) {
            std::memcpy(dst + used, text, needed + 1);
            continue;
        }
        if (used < capacity) {
            std::memcpy(dst + used, text, capacity - used);
        }
        // Reached with a cut string or with a dst that was already full; either way the text ends
        // at the last byte of the buffer.
        dst[capacity] = '\0';
        return;
    }
}

}  // namespace

char* Str_Copy(char* dst, const char* src, int size) {
    if (size > 0) {
        std::strncpy(dst, src, static_cast<size_t>(size));
        // strncpy writes no terminator when src has size or more characters, so the last byte is
        // set in every case.
        dst[size - 1] = '\0';
    }
    return dst;
}

char* Str_Cat(char* dst, const char* src, unsigned size) {
    if (size == 0) {
        return dst;
    }
    const unsigned used = length(dst);
    // The text already fills the buffer, so nothing is appended; the store cuts a text that runs
    // past size.
    if (used >= size - 1) {
        dst[size - 1] = '\0';
        return dst;
    }
    const unsigned room = size - 1 - used;
    const unsigned wanted = length(src);
    // With size 8, "hello" in dst and src "world", room is 2 and the result is "hellowo".
    const unsigned taken = wanted < room ? wanted : room;
    std::memcpy(dst + used, src, taken);
    dst[used + taken] = '\0';
    return dst;
}

char* Str_CopyN(char* dst, const char* src, int n) {
    if (n >= 0) {
        std::strncpy(dst, src, static_cast<size_t>(n));
        // Writes one byte past the n copied ones, which is why dst needs n + 1 bytes. A negative n
        // leaves dst untouched.
        dst[n] = '\0';
    }
    return dst;
}

char* Str_CatList(int size, char* dst, ...) {
    va_list strings;
    va_start(strings, dst);
    // The list has no count: append_list stops at a null pointer, so the caller must pass one as
    // the last argument.
    append_list(size, dst, strings);
    va_end(strings);
    return dst;
}

char* Str_JoinList(int size, char* dst, ...) {
    if (size <= 0) {
        return dst;
    }
    // Emptied before the list is read, so no string in the list may lie in dst.
    dst[0] = '\0';
    va_list strings;
    va_start(strings, dst);
    append_list(size, dst, strings);
    va_end(strings);
    return dst;
}

char* Str_Insert(char* dst, unsigned size, unsigned pos, const char* text) {
    const unsigned inserted = length(text);
    if (inserted == 0) {
        return dst;
    }
    const unsigned used = length(dst);
    if (pos >= used) {
        return Str_Cat(dst, text, size);
    }
    // The comparison keeps the unsigned subtraction from wrapping when the buffer is full. With
    // size 8, "abcd" and "XYZW" inserted at 1, room is 3 and the result is "aXYZbcd".
    const unsigned room = size > used + 1 ? size - used - 1 : 0;
    const unsigned count = inserted < room ? inserted : room;
    // The tail moves first, terminator included, to open a gap of count bytes; copying the text
    // first would overwrite it.
    std::memmove(dst + pos + count, dst + pos, used - pos + 1);
    std::memcpy(dst + pos, text, count);
    return dst;
}

void Str_InsertChar(char* buf, unsigned size, unsigned pos, char ch) {
    const unsigned used = length(buf);
    if (pos >= used) {
        // Appending needs room for ch and a new terminator; without it the text stays as it is.
        if (used + 1 < size) {
            buf[used] = ch;
            buf[used + 1] = '\0';
        }
        return;
    }
    // The whole rest of the buffer moves, not only the string.
    std::memmove(buf + pos + 1, buf + pos, size - pos - 1);
    buf[pos] = ch;
    // The move may have put a character into the last byte. With size 4, 'X' inserted at 1 in
    // "abc" gives "aXb".
    buf[size - 1] = '\0';
}

void Str_SetChar(char* buf, unsigned size, unsigned pos, char ch) {
    // There must be room for a character and a terminator; this also keeps size - 2 from wrapping.
    if (size < 2) {
        return;
    }
    if (pos > size - 2) {
        pos = size - 2;
    }
    // Measured before the store, which overwrites the terminator when pos is the string's end.
    const unsigned used = length(buf);
    buf[pos] = ch;
    if (pos == used) {
        buf[pos + 1] = '\0';
    }
}

void Str_Delete(char* buf, unsigned pos, int count) {
    const unsigned used = length(buf);
    if (pos >= used || count <= 0) {
        return;
    }
    const unsigned removed = static_cast<unsigned>(count);
    if (removed <= used - pos) {
        // The + 1 takes the terminator along. Deleting 2 characters at 1 from "abcdef" moves 4
        // bytes and leaves "adef".
        std::memmove(buf + pos, buf + pos + removed, used - pos - removed + 1);
    } else {
        buf[pos] = '\0';
    }
}

void Str_Pad(char* buf, unsigned width, char side, char fill) {
    const unsigned used = length(buf);
    // A longer text is left uncut. For the rest, buf must hold width + 1 bytes.
    if (used > width) {
        return;
    }
    if (side == 'L' || side == 'l') {
        // The text moves to the right end before the fill, which would otherwise overwrite it.
        // "ab" with width 5 moves to index 3, then indexes 0 to 2 are filled.
        std::memmove(buf + width - used, buf, used + 1);
        std::memset(buf, fill, width - used);
    } else {
        std::memset(buf + used, fill, width - used);
        buf[width] = '\0';
    }
}

unsigned Str_FindNth(const char* text, char ch, int* n) {
    const char lower = ascii_lower(ch);
    const char upper = ascii_upper(ch);
    int found = 0;
    for (unsigned i = 0; text[i] != '\0'; ++i) {
        // found goes up only on a match. A result of 0 may also be a hit at index 0; for a request
        // of 1 or more, *n tells them apart, since a miss lowers it.
        if ((text[i] == lower || text[i] == upper) && ++found == *n) {
            return i;
        }
    }
    *n = found;
    return 0;
}

unsigned Str_NextWordEnd(const char* text, unsigned pos) {
    const unsigned used = length(text);
    unsigned i = pos < used ? pos : used;
    while (text[i] != '\0' && !Str_IsAlnum(text[i])) {
        ++i;
    }
    if (text[i] == '\0') {
        const unsigned last = used - 1;  // wraps for an empty text, as positions do
        // No word lies ahead: the result is one less than the smaller of pos and the last index,
        // so "ab  " from 2 gives 1.
        return (pos < last ? pos : last) - 1;
    }
    while (text[i] != '\0' && Str_IsAlnum(text[i])) {
        ++i;
    }
    // A word that ends the text gives the index of its last character instead of the one after it:
    // "ab cd" gives 2 from 0, but 4 from 2.
    return text[i] == '\0' ? used - 1 : i;
}

unsigned Str_PrevWordStart(const char* text, unsigned pos) {
    const unsigned used = length(text);
    unsigned i = pos < used ? pos : used;
    while (i > 0 && !Str_IsAlnum(text[i])) {
        --i;
    }
    // The walk back ended at index 0, so text[0] decides whether there is a word. In "  ab" from 1
    // there is none, and the clamped position 1 is returned.
    if (i == 0) {
        const unsigned last = used - 1;
        i = pos < last ? pos : last;
        if (!Str_IsAlnum(text[0])) {
            return i;
        }
    }
    // Stops on the character before the word: "ab cd" from 4 gives 2, the blank.
    while (i > 0 && Str_IsAlnum(text[i])) {
        --i;
    }
    return i;
}

int Str_IsAlnum(char c) { return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) ? 1 : 0; }

int Str_IsBlank(const char* text) {
    for (; *text != '\0'; ++text) {
        if (!is_space(*text)) {
            return 0;
        }
    }
    return 1;
}

char* Str_Blank(char* buf, int size) {
    if (size <= 0) {
        return buf;
    }
    std::memset(buf, ' ', static_cast<size_t>(size - 1));
    buf[size - 1] = '\0';
    return buf + size - 1;
}

void Str_Overwrite(char* dst, const char* src, char stop, unsigned count) {
    // The terminator of dst does not stop the copy unless stop is NUL, so count must keep the
    // writes inside dst.
    for (unsigned i = 0; i < count && src[i] != '\0' && dst[i] != stop; ++i) {
        dst[i] = src[i];
    }
}

const char* Str_Right(const char* text, int n, char* out) {
    const unsigned used = length(text);
    // A negative n counts as 0 and gives the empty string at the end of text.
    const unsigned wanted = n > 0 ? static_cast<unsigned>(n) : 0;
    const char* start = wanted < used ? text + used - wanted : text;
    if (out != nullptr) {
        std::memmove(out, start, std::strlen(start) + 1);
    }
    // Points into text even when a copy was made in out.
    return start;
}

void Str_TrimLeft(char* out, const char* in) {
    while (is_space(*in)) {
        ++in;
    }
    // memmove, because out and in may overlap.
    std::memmove(out, in, std::strlen(in) + 1);
}

void Str_TrimRight(char* out, const char* in) {
    unsigned used = length(in);
    while (used > 0 && is_space(in[used - 1])) {
        --used;
    }
    std::memmove(out, in, used);
    out[used] = '\0';
}

void Str_Trim(char* out, const char* in) {
    while (is_space(*in)) {
        ++in;
    }
    // in has moved past the leading white space; Str_TrimRight copies with memmove, so trimming in
    // place works.
    Str_TrimRight(out, in);
}

void Str_TrimLeadingBlanks(char* text) {
    const char* start = text;
    while (*start == ' ') {
        ++start;
    }
    if (start != text) {
        std::memmove(text, start, std::strlen(start) + 1);
    }
}

int Str_RemoveLineFeeds(char* text) {
    char* out = text;
    int removed = 0;
    for (const char* in = text; *in != '\0'; ++in) {
        if (*in == '\n') {
            ++removed;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
    return removed;
}

void Str_CopyPadded(char* dst, const char* src, int width) {
    const unsigned used = length(src);
    // src is copied whole even when longer than width, so dst must hold the longer of the two plus
    // a terminator.
    std::memmove(dst, src, used + 1);
    if (width > 0 && used < static_cast<unsigned>(width)) {
        std::memset(dst + used, ' ', width - used);
        dst[width] = '\0';
    }
}

void Str_Fit(char* buf, int width) {
    if (width < 0) {
        return;
    }
    const unsigned limit = static_cast<unsigned>(width);
    // Cut first, because Str_Pad leaves a text longer than its width alone.
    if (length(buf) > limit) {
        buf[limit] = '\0';
    }
    Str_Pad(buf, limit, 'R', ' ');
}

void Str_Squeeze(char* out, const char* in) {
    // Writes never pass reads, so out may be in.
    bool in_space = false;
    // Runs at the ends shrink to one blank too and are not removed: " \ta  b " becomes " a b ".
    for (; *in != '\0'; ++in) {
        if (is_space(*in)) {
            if (!in_space) {
                *out++ = ' ';
            }
            in_space = true;
        } else {
            *out++ = *in;
            in_space = false;
        }
    }
    *out = '\0';
}

void Str_AppendBounded(char* dst, unsigned size, unsigned /*pos*/, const char* text) { Str_Cat(dst, text, size); }
