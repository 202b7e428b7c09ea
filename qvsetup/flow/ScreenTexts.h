// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <array>

#include "ProfileKeys.h"
#include "SetupWindow.h"

class clsIni;

// Which value of the setup description the wizard shows in which control,
// screen by screen: the screens lay themselves out from these entries, and
// the distributor's check measures every one of them in its control.
class ScreenTexts {
public:
    // What the control shows beside the value.
    enum class Around {
        none,
        versionLine,  // clsSetup::versionLine before it (a patch's welcome text)
        freeSpace,    // the free space of the install folder's drive after it
        fileCount,    // clsSetup::countText of the tree copy after it
        musicCount,   // clsSetup::musicCountText before it
    };

    struct Shown {
        Control control;
        const char* section;
        const char* key;
        Around around;
    };

    // The welcome screen (and the refusal screen's buttons and boxes).
    static constexpr Shown kStartTitle{Control::lblTitle, ProfileKeys::Title::kSection,
                                       ProfileKeys::Title::kStart, Around::none};
    static constexpr Shown kStartText{Control::txtMessage, ProfileKeys::Text::kSection,
                                      ProfileKeys::Text::kStart, Around::none};
    static constexpr Shown kPatchText{Control::txtMessage, ProfileKeys::Text::kSection,
                                      ProfileKeys::Text::kPatch, Around::versionLine};
    static constexpr Shown kHelp{Control::cmdHelp, ProfileKeys::Command::kSection,
                                 ProfileKeys::Command::kHelp, Around::none};
    static constexpr Shown kNext{Control::cmdNext, ProfileKeys::Command::kSection,
                                 ProfileKeys::Command::kNext, Around::none};
    static constexpr Shown kPatch{Control::cmdPatch, ProfileKeys::Command::kSection,
                                  ProfileKeys::Command::kPatch, Around::none};
    static constexpr Shown kCancel{Control::cmdCancel, ProfileKeys::Command::kSection,
                                   ProfileKeys::Command::kCancel, Around::none};
    static constexpr Shown kDesktopBox{Control::chkDesktop, ProfileKeys::Else::kSection,
                                       ProfileKeys::Else::kCkDesktop, Around::none};
    static constexpr Shown kProgramBox{Control::chkProgram, ProfileKeys::Else::kSection,
                                       ProfileKeys::Else::kCkProgram, Around::none};
    // The folder screen.
    static constexpr Shown kFolderTitle{Control::lblTitle, ProfileKeys::Title::kSection,
                                        ProfileKeys::Title::kFolder, Around::none};
    static constexpr Shown kFolderText{Control::txtMessage, ProfileKeys::Text::kSection,
                                       ProfileKeys::Text::kFolder, Around::none};
    static constexpr Shown kFreeSpace{Control::lblFolder, ProfileKeys::Else::kSection,
                                      ProfileKeys::Else::kFolder, Around::freeSpace};
    // The install screen while the tree is counted and copied.
    static constexpr Shown kCopyTitle{Control::lblTitle, ProfileKeys::Title::kSection,
                                      ProfileKeys::Title::kCopy, Around::none};
    static constexpr Shown kCopyText{Control::txtMessage, ProfileKeys::Text::kSection,
                                     ProfileKeys::Text::kCopy, Around::none};
    static constexpr Shown kCounting{Control::lblProgress, ProfileKeys::Else::kSection,
                                     ProfileKeys::Else::kCpCount, Around::none};
    static constexpr Shown kCopying{Control::lblProgress, ProfileKeys::Else::kSection,
                                    ProfileKeys::Else::kCpCopy, Around::fileCount};
    // The install screen while the music is converted.
    static constexpr Shown kDecodeTitle{Control::lblTitle, ProfileKeys::Title::kSection,
                                        ProfileKeys::Title::kDecode, Around::none};
    static constexpr Shown kDecodeText{Control::txtMessage, ProfileKeys::Text::kSection,
                                       ProfileKeys::Text::kDecode, Around::none};
    static constexpr Shown kLoading{Control::lblProgress, ProfileKeys::Else::kSection,
                                    ProfileKeys::Else::kDcLoad, Around::musicCount};
    static constexpr Shown kSavingFull{Control::lblProgress, ProfileKeys::Else::kSection,
                                       ProfileKeys::Else::kDcSave1, Around::musicCount};
    static constexpr Shown kReducing{Control::lblProgress, ProfileKeys::Else::kSection,
                                     ProfileKeys::Else::kDcSampl, Around::musicCount};
    static constexpr Shown kSavingReduced{Control::lblProgress, ProfileKeys::Else::kSection,
                                          ProfileKeys::Else::kDcSave2, Around::musicCount};
    // The finish and the refusal screen.
    static constexpr Shown kFinishTitle{Control::lblTitle, ProfileKeys::Title::kSection,
                                        ProfileKeys::Title::kFinish, Around::none};
    static constexpr Shown kFinishText{Control::txtMessage, ProfileKeys::Text::kSection,
                                       ProfileKeys::Text::kFinish, Around::none};
    static constexpr Shown kFinish{Control::cmdNext, ProfileKeys::Command::kSection,
                                   ProfileKeys::Command::kFinish, Around::none};

    // Every entry above.
    static constexpr std::array kAll{
        kStartTitle,    kStartText,   kPatchText,   kHelp,       kNext,      kPatch,      kCancel,
        kDesktopBox,    kProgramBox,  kFolderTitle, kFolderText, kFreeSpace, kCopyTitle,  kCopyText,
        kCounting,      kCopying,     kDecodeTitle, kDecodeText, kLoading,   kSavingFull, kReducing,
        kSavingReduced, kFinishTitle, kFinishText,  kFinish};

    // The entry's value as its control shows it: a value of the [text]
    // section with its backslash-n as line breaks, any other as it stands.
    static QString valueOf(const clsIni& ini, const Shown& shown);
    // The same for a value read elsewhere.
    static QString asShown(const Shown& shown, const QString& value);
    // Shows the entry's value, as it stands, in its control.
    static void show(SetupWindow& window, const clsIni& ini, const Shown& shown);
};
