// The standard assertion of the sprite module, kept in every build: prints
// "Assertion failed: EXPR, file MODULE, line N" on standard error, as the C
// runtime's assert does, and aborts.
#pragma once

[[noreturn]] void Sprite_AssertFailed(const char* expression, const char* module, int line);

#define SPRITE_ASSERT(expr) ((expr) ? (void)0 : Sprite_AssertFailed(#expr, __FILE__, __LINE__))
