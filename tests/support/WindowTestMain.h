// SPDX-License-Identifier: MIT
#pragma once

namespace qvtest {

// Whether preparing the test program's QApplication as the installer
// prepares it loaded Qt's own Japanese translation (the はい and いいえ of the
// message boxes).
bool qtTranslationLoaded();

}  // namespace qvtest
