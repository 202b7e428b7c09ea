// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The host operations that can fail, under the names of the Windows calls
// they stand in for. A HostError names its operation by one of these; the
// table in HostOperation.cpp gives each its name (for logs and what()) and
// the sentence the user is told.
enum class HostOperation {
    CopyFile,
    CreateFolder,
    CreatePrefix,
    CreateShortcut,
    DeleteFile,
    DeleteFolder,
    DeleteShortcut,
    GetFolder,
    GetFolderPath,
    GetFreeSpace,
    GetFullPathName,
    GetModuleFileName,
    GetProcAddress,
    LoadLibrary,
    LockInstall,
    OggToWavQv,
    OpenLog,
    ReadFile,
    ReadProfile,
    ReadTree,
    Run,
    SetFileAttributes,
    StartProgram,
    WriteFile,
    WriteProfile,
};

// The operation's name as the system writes it ("CopyFile").
QString hostOperationName(HostOperation operation);

// The sentence that says what failed, in the installer's language
// ("ファイルをコピーできませんでした。").
QString hostOperationSentence(HostOperation operation);
