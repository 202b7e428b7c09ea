// SPDX-License-Identifier: MIT
#pragma once

// Every file name, section and key of the installer's two profile files.
//
// The setup description qvsetup.ini ships beside the installer and is only
// read. The install record rpgsetup.ini lies in the documents folder's
// subfolder named after the game folder; the installer writes setup.path and
// setup.version to it.
namespace ProfileKeys {

inline constexpr char kSetupDescriptionFile[] = "qvsetup.ini";
inline constexpr char kInstallRecordFile[] = "rpgsetup.ini";

// Setup description: install parameters.
namespace Information {
inline constexpr char kSection[] = "information";
inline constexpr char kFolder[] = "folder";      // game folder name
inline constexpr char kExe[] = "exe";            // program file, in the install folder
inline constexpr char kHelp[] = "help";          // help file, beside the installer and installed
inline constexpr char kCheck[] = "check";        // marker of an existing installation
inline constexpr char kLmt[] = "lmt";            // file made writable at the end
inline constexpr char kMode[] = "mode";          // kModeNew, else patch mode
inline constexpr char kVersion[] = "version";    // version this setup installs
inline constexpr char kLimitVer[] = "limitver";  // lowest installed version a patch accepts
inline constexpr char kShortcut[] = "shortcut";  // shortcut file name
inline constexpr char kUrl[] = "url";            // patch page address
inline constexpr char kTitle[] = "title";        // game title, start of the caption
inline constexpr char kMusic[] = "music";        // music folder, in the install folder
// The exact, case-sensitive mode value of a new install.
inline constexpr char kModeNew[] = "new";
}  // namespace Information

// Setup description: labels and short texts.
namespace Else {
inline constexpr char kSection[] = "else";
inline constexpr char kFolder[] = "folder";        // text before the free-space figure
inline constexpr char kCancel[] = "cancel";        // Cancel confirmation question (escaped)
inline constexpr char kCkDesktop[] = "ckdesktop";  // desktop shortcut check box
inline constexpr char kCkProgram[] = "ckprogram";  // Start menu shortcut check box
inline constexpr char kCpCount[] = "cpcount";      // progress label while counting files
inline constexpr char kCpCopy[] = "cpcopy";        // lead text of the file progress label
inline constexpr char kDcLoad[] = "dcload";        // music label tail: decoding
inline constexpr char kDcSave1[] = "dcsave1";      // music label tail: writing the full copy
inline constexpr char kDcSampl[] = "dcsampl";      // music label tail: reducing
inline constexpr char kDcSave2[] = "dcsave2";      // music label tail: writing the reduced copy
}  // namespace Else

// Setup description: the large caption at the top of each screen.
namespace Title {
inline constexpr char kSection[] = "title";
inline constexpr char kStart[] = "start";
inline constexpr char kFolder[] = "folder";
inline constexpr char kCopy[] = "copy";
inline constexpr char kDecode[] = "decode";
inline constexpr char kFinish[] = "finish";
}  // namespace Title

// Setup description: button captions.
namespace Command {
inline constexpr char kSection[] = "command";
inline constexpr char kNext[] = "next";
inline constexpr char kFinish[] = "finish";
inline constexpr char kCancel[] = "cancel";
inline constexpr char kHelp[] = "help";
inline constexpr char kPatch[] = "patch";
}  // namespace Command

// Setup description: the message area (every key escaped).
namespace Text {
inline constexpr char kSection[] = "text";
inline constexpr char kStart[] = "start";
inline constexpr char kPatch[] = "patch";
inline constexpr char kFolder[] = "folder";
inline constexpr char kCopy[] = "copy";
inline constexpr char kDecode[] = "decode";
inline constexpr char kFinish[] = "finish";
}  // namespace Text

// Setup description: refusals and failed checks (every key escaped).
namespace Error {
inline constexpr char kSection[] = "error";
inline constexpr char kVerOld[] = "verold";
inline constexpr char kVerSame[] = "versame";
inline constexpr char kVerLimit[] = "verlimit";
inline constexpr char kFolder[] = "folder";
inline constexpr char kPatch[] = "patch";
}  // namespace Error

// Install record.
namespace Setup {
inline constexpr char kSection[] = "setup";
inline constexpr char kPath[] = "path";        // install folder, ending in a backslash
inline constexpr char kVersion[] = "version";  // version of the last completed run
}  // namespace Setup

}  // namespace ProfileKeys
