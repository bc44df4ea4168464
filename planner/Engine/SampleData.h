// The sample outline a new document starts with: places with opening hours,
// five sections of tasks, two repeating events and a few routine tasks, so
// that a first-time user sees every feature at work.
#pragma once

class Context;

namespace Vantrell::Merrow {

// Fills a freshly made data set with the sample. Every edit goes straight to
// the records, not through the undo queue, so no undo history exists
// afterwards. The names are localized; the English texts are the keys.
void CreateSampleData(Context& context);

} // namespace Vantrell::Merrow
