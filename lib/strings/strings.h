// SPDX-License-Identifier: Zlib
// Bounded string routines on NUL-terminated byte strings in caller buffers.
// A size argument is always the whole buffer including the terminator, so a
// buffer of size n holds at most n - 1 characters; what does not fit is cut.
// Character classes are plain ASCII; white space is blank, tab, line feed,
// vertical tab, form feed and carriage return.
#pragma once

// Copies at most size characters, pads a shorter source with NULs up to size
// and always terminates at dst[size - 1]. Returns dst.
char* Str_Copy(char* dst, const char* src, int size);
// Appends src, cut so that the text ends at dst[size - 1] at the latest. Returns dst.
char* Str_Cat(char* dst, const char* src, unsigned size);
// Copies at most n characters and terminates at dst[n] (dst holds n + 1 bytes). Returns dst.
char* Str_CopyN(char* dst, const char* src, int n);
// Appends the strings of a null-terminated list to dst within size - 1
// characters; the first string that does not fit is cut and ends the list.
// Warns on standard error for every string past the 100th. Returns dst.
char* Str_CatList(int size, char* dst, ...);
// As Str_CatList after making dst empty. Returns dst.
char* Str_JoinList(int size, char* dst, ...);
// Inserts text before pos (appends when pos is at or past the end), cut to fit. Returns dst.
char* Str_Insert(char* dst, unsigned size, unsigned pos, const char* text);
// Inserts ch at pos, moving the rest of the buffer right; a full buffer loses its last character.
void Str_InsertChar(char* buf, unsigned size, unsigned pos, char ch);
// Stores ch at pos (clamped to size - 2); at the string's end the string grows by one.
void Str_SetChar(char* buf, unsigned size, unsigned pos, char ch);
// Deletes count characters from pos, or cuts at pos when count reaches past the end.
void Str_Delete(char* buf, unsigned pos, int count);
// Pads the text to width with fill: right-aligned for side 'L'/'l', else left-aligned.
void Str_Pad(char* buf, unsigned width, char side, char fill);
// Index of the *n-th occurrence (1 = first) of ch in either case; when there
// are fewer, sets *n to the number found and returns 0.
unsigned Str_FindNth(const char* text, char ch, int* n);
// Index just after the next word (letters and digits) from pos.
unsigned Str_NextWordEnd(const char* text, unsigned pos);
// Index just before the word at or before pos, or 0 when it starts the text.
unsigned Str_PrevWordStart(const char* text, unsigned pos);

// 1 if c is an ASCII letter or digit, else 0.
int Str_IsAlnum(char c);
// 1 if every character is white space (also for an empty text), else 0.
int Str_IsBlank(const char* text);
// Fills size - 1 blanks and terminates; returns the terminator's address.
char* Str_Blank(char* buf, int size);
// Copies src over dst, at most count characters, stopping at the end of src or
// before overwriting a character equal to stop; writes no terminator.
void Str_Overwrite(char* dst, const char* src, char stop, unsigned count);
// The last n characters of text (copied to out when out is not null); returns where they start.
const char* Str_Right(const char* text, int n, char* out);
// Copies in without its leading white space.
void Str_TrimLeft(char* out, const char* in);
// Copies in without its trailing white space.
void Str_TrimRight(char* out, const char* in);
// Copies in without white space at both ends; out may be in.
void Str_Trim(char* out, const char* in);
// Removes leading blank characters in place.
void Str_TrimLeadingBlanks(char* text);
// Removes every line feed in place; returns how many were removed.
int Str_RemoveLineFeeds(char* text);
// Copies src and pads it with blanks to width when shorter.
void Str_CopyPadded(char* dst, const char* src, int width);
// Cuts the text at width and pads it with blanks to width.
void Str_Fit(char* buf, int width);
// Copies in, replacing each run of white space by one blank.
void Str_Squeeze(char* out, const char* in);
// Appends text, cut to size - strlen(dst) - 1 characters; pos (at least 1) does not matter.
void Str_AppendBounded(char* dst, unsigned size, unsigned pos, const char* text);
