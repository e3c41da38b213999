#pragma once
// The fixed pictures the user sees: title, request, progress and farewell screens, and where each
// prompt is asked. Each is a fixed sequence of colour changes, cursor placements and prints on the
// text screen; the main sequence decides when each is drawn.

#include <cstdint>
#include <string_view>

namespace morvane {

class TextScreen;

enum class Prompt : std::uint8_t { Continue, Document, Odd, Even };

// A black screen with the key line off, on which the first tune plays.
void prepareTitleScreen(TextScreen& screen);
// The four panels and the continue bar; leaves the cursor at row 24, column 1, in 4 on 7.
void drawTitleScreen(TextScreen& screen);
// A screen cleared in 7 on 0 with the two heading lines.
void drawRequestScreen(TextScreen& screen);
// Sets the colours and places the cursor where prompted input then asks that prompt.
void placePrompt(TextScreen& screen, Prompt prompt);
// White on black, the colours the files are opened in.
void finishRequestScreen(TextScreen& screen);
// Leaves the cursor at row 12, column 1, in 10 on 0: where the split's progress rows start from.
void drawProgressScreen(TextScreen& screen, std::string_view sourceName, std::string_view oddName,
                        std::int16_t pageCounter);
// Leaves the cursor at row 2, column 1, in 7 on 0.
void drawFarewellScreen(TextScreen& screen);

}  // namespace morvane
