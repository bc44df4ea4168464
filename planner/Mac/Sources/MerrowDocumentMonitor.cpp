/*
 * Gives the font notice an empty default, so overriding it stays optional.
 */
#include "Mac/Sources/MerrowDocumentMonitor.h"

void MerrowDocumentMonitor::ChangedDocumentFont(const MacFramework::TextFontStyle*) {}
