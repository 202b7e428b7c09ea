// SPDX-License-Identifier: MIT
// The demo game's Windows build, a console program for Wine: it says that it
// runs and lists the music it finds in the music folder beside it, with the
// format of every WAV copy read from its header, as the Linux build does
// without a display.
//
// With QV_DEMO_REPORT set to a Windows path, it also writes there (UTF-8)
// the folder it was started in and its own path, one per line, so that an
// unattended run can tell where and what ran.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#define MAX_TUNES 256

static void utf8(const wchar_t* text, char* out, int size) {
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, out, size, NULL, NULL) == 0) {
        out[0] = '\0';
    }
}

static int compareNames(const void* a, const void* b) {
    return _wcsicmp((const wchar_t*)a, (const wchar_t*)b);
}

static int endsWith(const wchar_t* name, const wchar_t* extension) {
    const size_t length = wcslen(name);
    const size_t tail = wcslen(extension);
    return length >= tail && _wcsicmp(name + length - tail, extension) == 0;
}

static unsigned le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
static unsigned long le32(const unsigned char* p) {
    return le16(p) | ((unsigned long)le16(p + 2) << 16);
}

// One tune's line; a WAV copy gets the format of its header (channels at
// byte 22, rate at 24, bits per sample at 34). Returns 1 when it can be played.
static int describe(const wchar_t* folder, const wchar_t* name) {
    char shown[MAX_PATH * 4];
    utf8(name, shown, sizeof shown);
    if (!endsWith(name, L".wav")) {
        printf("  %s\n", shown);
        return endsWith(name, L".mid");
    }
    wchar_t path[MAX_PATH * 2];
    _snwprintf(path, MAX_PATH * 2, L"%ls\\%ls", folder, name);
    unsigned char header[46];
    FILE* file = _wfopen(path, L"rb");
    const size_t got = file ? fread(header, 1, sizeof header, file) : 0;
    if (file) {
        fclose(file);
    }
    if (got < 36 || memcmp(header, "RIFF", 4) != 0 || memcmp(header + 8, "WAVE", 4) != 0) {
        printf("  %s: 読めない WAV\n", shown);
        return 0;
    }
    printf("  %s: %lu Hz, %u チャンネル, %u ビット\n", shown, le32(header + 24), le16(header + 22),
           le16(header + 34));
    return 1;
}

static void writeReport(const wchar_t* cwd, const wchar_t* self) {
    const wchar_t* target = _wgetenv(L"QV_DEMO_REPORT");
    if (target == NULL || target[0] == L'\0') {
        return;
    }
    char line[MAX_PATH * 4];
    FILE* report = _wfopen(target, L"wb");
    if (report == NULL) {
        return;
    }
    utf8(cwd, line, sizeof line);
    fprintf(report, "%s\n", line);
    utf8(self, line, sizeof line);
    fprintf(report, "%s\n", line);
    fclose(report);
}

int main(void) {
    wchar_t self[MAX_PATH * 2];
    wchar_t cwd[MAX_PATH * 2];
    const DWORD length = GetModuleFileNameW(NULL, self, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2 || GetCurrentDirectoryW(MAX_PATH * 2, cwd) == 0) {
        return 1;
    }
    writeReport(cwd, self);

    wchar_t folder[MAX_PATH * 2];
    wcscpy(folder, self);
    wchar_t* slash = wcsrchr(folder, L'\\');
    if (slash != NULL) {
        *slash = L'\0';
    }
    wcscat(folder, L"\\music");
    char shown[MAX_PATH * 4];
    utf8(folder, shown, sizeof shown);
    printf("瑠璃玉の迷宮 が起動しました。\n音楽フォルダ: %s\n", shown);

    static wchar_t names[MAX_TUNES][MAX_PATH];
    int count = 0;
    wchar_t pattern[MAX_PATH * 2];
    _snwprintf(pattern, MAX_PATH * 2, L"%ls\\*", folder);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        printf("音楽フォルダが見つかりません。\n");
        return 0;
    }
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && count < MAX_TUNES) {
            wcsncpy(names[count], found.cFileName, MAX_PATH - 1);
            names[count][MAX_PATH - 1] = L'\0';
            ++count;
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    qsort(names, count, sizeof names[0], compareNames);

    int wav = 0;
    int midi = 0;
    for (int i = 0; i < count; ++i) {
        const int playable = describe(folder, names[i]);
        wav += playable && endsWith(names[i], L".wav");
        midi += playable && endsWith(names[i], L".mid");
    }
    printf("演奏できる曲: WAV %d 曲、MIDI %d 曲\n", wav, midi);
    fflush(stdout);
    return 0;
}
