// SPDX-License-Identifier: Zlib
// SDL2's 8-bit blits for the side-by-side benchmark: source surfaces made
// from the generated pictures, the destination on the same memory as ours
// (screen(slot)), one palette for all.
#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "bench/peers/peers.h"

namespace peers {

namespace {

// One destination surface whose pixels are repointed at screen(slot): SDL
// keeps a source's blit mapping (and its RLE coding) only while the
// destination surface stays the same.
struct Surfaces {
    SDL_Palette* palette = SDL_AllocPalette(256);
    SDL_Surface* destination = wrap(screen(0), kScreenW, kScreenH);
    std::vector<std::vector<uint8_t>> pictures;  // the sources' pixels, kept for the surfaces
    std::vector<SDL_Surface*> images;

    SDL_Surface* wrap(uint8_t* pixels, int width, int height) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 8, width, SDL_PIXELFORMAT_INDEX8);
        if (!s) std::abort();
        SDL_SetSurfacePalette(s, palette);
        return s;
    }
    SDL_Surface* screen_surface(int slot) {
        destination->pixels = screen(slot);
        return destination;
    }
};

Surfaces& surfaces() {
    static Surfaces s;
    return s;
}

SDL_Rect rect(Place at, int width, int height) { return SDL_Rect{at.x, at.y, width, height}; }

}  // namespace

int sdl_image(const std::vector<uint8_t>& picture, int width, int height, SdlBlit kind) {
    Surfaces& all = surfaces();
    all.pictures.push_back(picture);
    SDL_Surface* s = all.wrap(all.pictures.back().data(), width, height);
    if (kind != kSdlOpaque) SDL_SetColorKey(s, SDL_TRUE, 0);
    if (kind == kSdlRleColourKey) SDL_SetSurfaceRLE(s, 1);
    all.images.push_back(s);
    return int(all.images.size()) - 1;
}

void sdl_blit(int image, int slot, Place at) {
    SDL_Surface* source = surfaces().images[size_t(image)];
    SDL_Rect to = rect(at, source->w, source->h);
    SDL_BlitSurface(source, nullptr, surfaces().screen_surface(slot), &to);
}

void sdl_fill(int slot, Place at, int width, int height, int colour) {
    SDL_Rect to = rect(at, width, height);
    SDL_FillRect(surfaces().screen_surface(slot), &to, Uint32(colour));
}

}  // namespace peers
