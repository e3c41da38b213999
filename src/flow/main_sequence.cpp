#include "flow/main_sequence.hpp"

#include <string>

#include "errors/program_end.hpp"
#include "errors/statement_location.hpp"
#include "files/file_slots.hpp"
#include "files/slot_numbers.hpp"
#include "flow/progress_rows.hpp"
#include "flow/screen_layouts.hpp"
#include "flow/screen_texts.hpp"
#include "flow/upper_casing.hpp"
#include "input/answers.hpp"
#include "sound/program_tunes.hpp"
#include "sound/tunes.hpp"

namespace morvane {

void mainSequence(MainSequenceServices& services) {
    TextScreen& screen = services.screen;
    Answers& answers = services.answers;
    Tunes& tunes = services.tunes;
    FileSlots& slots = services.slots;

    atPlace(Place::PrepareTitle);
    prepareTitleScreen(screen);
    // The title appears only once the first tune has been played, on a blank screen.
    atPlace(Place::FirstTune);
    tunes.play(kFirstTune);
    atPlace(Place::DrawTitle);
    drawTitleScreen(screen);

    atPlace(Place::PlaceContinue);
    placePrompt(screen, Prompt::Continue);
    atPlace(Place::ContinuePrompt);
    answers.readAnswer(texts::kContinuePrompt, false);
    // Keys typed ahead at the title screen must not end up in the document's name.
    atPlace(Place::KeyFlush);
    while (!answers.pollKey().empty()) {
    }
    atPlace(Place::SecondTune);
    tunes.play(kSecondTune);

    SplitState split;  // the odd output selected first, the page counter on 1

    atPlace(Place::DrawRequest);
    drawRequestScreen(screen);
    atPlace(Place::PlaceDocument);
    placePrompt(screen, Prompt::Document);
    atPlace(Place::DocumentPrompt);
    const std::string sourceName = answers.readAnswer(texts::kDocumentPrompt, true);
    if (upperCased(sourceName) == texts::kNoDocument) endProgram();

    atPlace(Place::PlaceOdd);
    placePrompt(screen, Prompt::Odd);
    atPlace(Place::OddPrompt);
    split.oddName = upperCased(answers.readAnswer(texts::kOddPrompt, true));
    atPlace(Place::PlaceEven);
    placePrompt(screen, Prompt::Even);
    atPlace(Place::EvenPrompt);
    split.evenName = upperCased(answers.readAnswer(texts::kEvenPrompt, true));
    atPlace(Place::FinishRequest);
    finishRequestScreen(screen);

    // The names go over as they stand; a document named like one of its outputs is the
    // splitter's business.
    atPlace(Place::OpenDocument);
    slots.openSlot(kDocumentSlot, sourceName);
    atPlace(Place::OpenOdd);
    slots.openSlot(kOddSlot, split.oddName);
    atPlace(Place::OpenEven);
    slots.openSlot(kEvenSlot, split.evenName);

    atPlace(Place::DrawProgress);
    drawProgressScreen(screen, sourceName, split.oddName, split.pageCounter);
    // On the terminal before the first read, however long that read takes.
    if (services.frame) services.frame();
    // A failing file operation carries its own place.
    splitShowingProgress(slots, screen, split, services.busyFrame);

    atPlace(Place::CloseDocument);
    slots.closeSlot(kDocumentSlot);
    atPlace(Place::CloseOdd);
    slots.closeSlot(kOddSlot);
    atPlace(Place::CloseEven);
    slots.closeSlot(kEvenSlot);

    atPlace(Place::DrawFarewell);
    drawFarewellScreen(screen);
    endProgram();
}

}  // namespace morvane
