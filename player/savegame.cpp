// Saving a running story into a slot file and loading it back: what is
// saved is the state at the record the story carries out next, so that a
// loaded story goes on as if it had never stopped.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hanlib/hanlib.h"
#include "music/music.h"
#include "pc/dos.h"
#include "player/player.h"
#include "player/savefile.h"
#include "screen/screen.h"

#define SAVE_FILE_MAX (1L << 20) // more than a save of the 640x480 screen can take

int16_t LOADPENDING = 0;
int16_t LOADPAGE = 0;
static char RELOADNOTICE[80]; // said once a reload is carried out
int16_t FADING = 0;
static uint8_t *LOADBUFFER = NULL; // the slot file's bytes, LOADSAVE points into them
static uint8_t *LOADSCREEN = NULL; // its screen unpacked, an image block
static SAVEFILE_t LOADSAVE;
static char CHECKEDSTORY[SAVE_STORY_SIZE]; // the story of the slot read last

// A whole file of at most `most` bytes into a new far buffer (*data, which
// the caller frees, null when none was had). 0; -1 when the file does not
// open, -2 when it is longer or cannot be read whole (errno set), or
// SAVE_MEMORY_ERROR.
static int16_t ReadWhole(const char *name, long most, uint8_t **data, uint32_t *size) {
    *data = NULL;
    FILE *fp = dos_fopen(name, "rb");
    if (fp == NULL) return -1;
    long len = filelength(fileno(fp));
    int16_t result = 0;
    if (len < 0 || len > most) {
        errno = EFBIG;
        result = -2;
    } else {
        *data = (uint8_t *)farmalloc((unsigned long)(len > 0 ? len : 1));
        if (*data == NULL) {
            result = SAVE_MEMORY_ERROR;
        } else if (fread(*data, 1, (size_t)len, fp) != (size_t)len) {
            errno = EIO;
            result = -2;
        }
    }
    fclose(fp);
    *size = (uint32_t)len;
    return result;
}

// ------------------------------------------------------------------ saving

// The variable file whole, into a new far buffer.
static int16_t ReadVarFile(uint8_t **vars, uint32_t *size) {
    int16_t result = ReadWhole(VARFILE, SAVE_VARS_MAX, vars, size);
    return result == SAVE_MEMORY_ERROR ? result : result < 0 ? (int16_t)SAVE_WRITE_ERROR : 0;
}

// Puts the pixels of image block `block`, drawn at screen (px, py), into the
// image block `screen` of the whole screen: what a menu or a message keeps
// of the screen under it goes back into the picture that is saved.
static void PutUnder(uint8_t *screen, int16_t px, int16_t py, const uint8_t *block) {
    int32_t sw = _getword(screen), sh = _getword(screen + 2), srow = _getword(screen + 6);
    int32_t w = _getword(block), h = _getword(block + 2);
    int32_t bitoff = _getword(block + 4), rowlen = _getword(block + 6);
    for (int32_t p = 0; p < 4; p++) {
        const uint8_t *from = block + 8 + p * h * rowlen;
        uint8_t *to = screen + 8 + p * sh * srow;
        for (int32_t r = 0; r < h; r++) {
            int32_t y = py + r;
            if (y < 0 || y >= sh) continue;
            for (int32_t i = 0; i < w; i++) {
                int32_t x = px + i, pos = bitoff + i;
                if (x < 0 || x >= sw) continue;
                uint8_t bit = (uint8_t)(0x80 >> (x & 7));
                if (from[r * rowlen + pos / 8] & (0x80 >> (pos & 7)))
                    to[y * srow + x / 8] |= bit;
                else
                    to[y * srow + x / 8] &= (uint8_t)~bit;
            }
        }
    }
}

// The screen as the story left it: without the list menu that is open and,
// while a message is on, with the message area as it was before the message.
static int16_t ReadScreen(uint8_t **screen) {
    int32_t room = himagesize(0, 0, _pxmax, _pymax);
    *screen = room > 0 ? (uint8_t *)farmalloc((unsigned long)room) : NULL;
    if (*screen == NULL) return SAVE_MEMORY_ERROR;
    hgetimage(0, 0, _pxmax, _pymax, *screen);
    // The clear talk frames are drawn again over what was under them.
    for (int i = 0; i < TALKANI_SLOTS; i++)
        if (TALKANIUNDER[i] != NULL && TALKANIMATE[i].x >= 0 && TALKANIMATE[i].y >= 0)
            PutUnder(*screen, TALKANIMATE[i].x, TALKANIMATE[i].y, TALKANIUNDER[i]);
    if (SLOTPICTUREUNDER != NULL) PutUnder(*screen, SLOTPICTUREX, SLOTPICTUREY, SLOTPICTUREUNDER);
    if (LISTMENUUNDER != NULL) PutUnder(*screen, LISTMENUPX, LISTMENUPY, LISTMENUUNDER);
    if (MESSAGEUNDER.buffer != NULL) PutUnder(*screen, 0, MESSAGEUNDER.top, MESSAGEUNDER.buffer);
    return 0;
}

static void CopyField(char *dest, const char *src, size_t size) {
    memset(dest, 0, size);
    if (strlen(src) < size) strcpy(dest, src);
}

// The story's state into `save`, its variables and screen into new buffers.
static int16_t CaptureStory(SAVEFILE_t *save, uint8_t **vars, uint8_t **screen) {
    struct dosdate_t date;
    struct dostime_t time;
    uint8_t r[256], g[256], b[256];
    const MESSAGEUNDER_t *m = MESSAGEUNDER.buffer != NULL ? &MESSAGEUNDER : NULL;

    memset(save, 0, sizeof *save);
    save->version = SAVE_VERSION;
    dos_getdate(&date);
    dos_gettime(&time);
    save->year = date.year;
    save->month = date.month;
    save->day = date.day;
    save->hour = time.hour;
    save->minute = time.minute;
    save->second = time.second;
    if (!SaveDosName(STORYNAME, 0) || RECORDPOS < 0 || stream == NULL) {
        errno = EINVAL;
        return SAVE_WRITE_ERROR;
    }
    CopyField(save->story, STORYNAME, SAVE_STORY_SIZE);
    // In a fade, the record after the fade's: it is taken as done.
    save->offset = (uint32_t)(FADING ? ftell(stream) : RECORDPOS);
    // The page on now; before the message of a load has begun, the page it
    // will go on at.
    save->page = (uint16_t)(FADING ? 0 : m ? m->page : LOADPAGE);
    save->varcount = VARCOUNT;
    save->menucount = MENUCOUNT;
    save->forecolor = m ? m->forecolor : _CW->forecolor;
    save->backcolor = m ? m->backcolor : _CW->backcolor;
    save->transparent = _CW->hputfont == _putORfont16.hputfont;
    save->band = MESSAGEBAND;
    save->bandcolour = MESSAGEBANDCOLOUR;
    LoadRGB(r, g, b);
    for (int i = 0; i < 256; i++) {
        save->dac[3 * i] = r[i];
        save->dac[3 * i + 1] = g[i];
        save->dac[3 * i + 2] = b[i];
    }
    // A fade half done is saved as done: the colours it fades to, and for a
    // fade-out its last step, the saved palette at 1 / steps of itself.
    if (FADING) {
        int16_t steps = FADING == FADE_OUT ? (out_rate != 0 ? out_rate : 1) : 1;
        for (int i = 0; i < 256; i++) {
            save->dac[3 * i] = (uint8_t)(red[i] / steps);
            save->dac[3 * i + 1] = (uint8_t)(green[i] / steps);
            save->dac[3 * i + 2] = (uint8_t)(blue[i] / steps);
        }
    }
    memcpy(save->fadered, red, 256);
    memcpy(save->fadegreen, green, 256);
    memcpy(save->fadeblue, blue, 256);
    // A song that has ended or was never loaded plays no more.
    if (flagMidiPlay && SaveDosName(MUSICNAME, 1)) CopyField(save->song, MUSICNAME, SAVE_NAME_SIZE);
    for (int i = 0; i < SAVE_TALK_SLOTS; i++) {
        SAVETALK_t *t = &save->talk[i];
        t->x = TALKANIMATE[i].x;
        t->y = TALKANIMATE[i].y;
        t->state = (m ? m->state[i] : TALKANISTATE[i]) == 1;
        t->clear = TALKANICLEAR[i];
        t->drawn = TALKANIUNDER[i] != NULL;
        int16_t num = m ? m->num[i] : TALKANINUM[i];
        t->num = (uint8_t)(num >= 0 && num < TALKANI_FRAMES ? num : 0);
        for (int f = 0; f < TALKANI_FRAMES; f++) {
            if (TALKANIMATE[i].buffer[f] == NULL || !SaveDosName(TALKANIFILE[i][f].name, 1))
                continue;
            CopyField(t->name[f], TALKANIFILE[i][f].name, SAVE_NAME_SIZE);
            t->picture[f] = TALKANIFILE[i][f].num;
        }
    }
    int16_t result = ReadVarFile(vars, &save->varsize);
    if (result < 0) return result;
    save->vars = *vars;
    result = ReadScreen(screen);
    if (result < 0) return result;
    save->screen = *screen;
    return 0;
}

typedef struct {
    FILE *fp;
    int16_t ok;
} WRITING_t;

static void FilePut(const uint8_t *p, uint32_t n, void *to) {
    WRITING_t *w = (WRITING_t *)to;
    if (w->ok && n > 0 && fwrite(p, n, 1, w->fp) != 1) w->ok = 0;
}

// The save file's bytes, handed to `put` piece by piece: the one path of
// the file on disk and of the state kept in memory at a prompt.
static void PutSaveFile(const SAVEFILE_t *save, void (*put)(const uint8_t *p, uint32_t n, void *to),
                        void *to) {
    uint8_t head[SAVE_HEAD_SIZE + SAVE_FIXED_SIZE];
    SaveFileHead(save, head);
    put(head, sizeof head, to);
    put(save->vars, save->varsize, to);
    SaveFileScreen(save, put, to);
}

// Written beside the slot file and renamed over it once it is whole, so
// that a full disk or a crash leaves the old save as it was.
static int16_t WriteSaveFile(int16_t slot, const SAVEFILE_t *save) {
    char name[SAVE_NAME_SIZE], temp[SAVE_NAME_SIZE];

    SaveSlotName(slot, name);
    strcpy(temp, name);
    strcpy(temp + strlen(temp) - 3, "$$$");
    FILE *fp = dos_fopen(temp, "wb");
    if (fp == NULL) return SAVE_WRITE_ERROR;
    dos_temp_add(temp); // a signal from here on takes the half-written file with it
    WRITING_t w = {fp, 1};
    PutSaveFile(save, FilePut, &w);
    int16_t ok = w.ok && fflush(fp) == 0 && dos_commit(fileno(fp)) == 0;
    int err = errno;
    if (fclose(fp) != 0 && ok) {
        ok = 0;
        err = errno;
    }
    if (ok && dos_rename(temp, name) == 0) {
        dos_temp_drop(temp);
        return 0;
    }
    if (ok) err = errno;
    dos_remove(temp);
    dos_temp_drop(temp);
    errno = err;
    return SAVE_WRITE_ERROR;
}

typedef struct {
    uint8_t *at;
    uint32_t size, room;
    int16_t ok;
} FILLING_t;

static void MemoryPut(const uint8_t *p, uint32_t n, void *to) {
    FILLING_t *f = (FILLING_t *)to;
    if (!f->ok || n == 0) return;
    if (n > f->room - f->size) {
        f->ok = 0;
        return;
    }
    memcpy(f->at + f->size, p, n);
    f->size += n;
}

static void CapturePromptState(void) {
    SAVEFILE_t save;
    uint8_t *vars = NULL, *screen = NULL, *data = NULL;
    // Written once into room for the most it can take: the packed screen's
    // size is known only once it is packed.
    FILLING_t f = {NULL, 0, 0, 1};
    if (CaptureStory(&save, &vars, &screen) == 0) {
        f.room = SaveFileMostBytes(&save);
        data = (uint8_t *)farmalloc(f.room);
    }
    if (data != NULL) {
        f.at = data;
        PutSaveFile(&save, MemoryPut, &f);
    }
    if (data != NULL && f.ok)
        dos_prompt_state(data, f.size);
    else
        dos_prompt_state(NULL, 0); // no way back to this prompt
    farfree(data);
    farfree(vars);
    farfree(screen);
}

void TellPromptState(void) {
    if (dos_keeps_states()) dos_keep_state(CapturePromptState);
}

int16_t SaveStory(int16_t slot) {
    SAVEFILE_t save;
    uint8_t *vars = NULL, *screen = NULL;
    if (slot < SAVE_AUTO_SLOT || slot > SAVE_SLOTS) return SAVE_EMPTY;
    int16_t result = CaptureStory(&save, &vars, &screen);
    if (result == 0) result = WriteSaveFile(slot, &save);
    int err = errno;
    farfree(vars);
    farfree(screen);
    errno = err;
    return result;
}

// ----------------------------------------------------------------- loading

// The story file is there and `offset` is where one of its records begins,
// or its end.
static int16_t StoryCheck(const char *story, uint32_t offset) {
    char name[SAVE_NAME_SIZE];
    snprintf(name, sizeof name, "%s.str", story);
    FILE *fp = dos_fopen(name, "rb");
    if (fp == NULL) return SAVE_NO_STORY;
    long len = filelength(fileno(fp));
    uint32_t pos = STORY_HEADER_SIZE + 1;
    while (pos < offset && (long)pos < len) {
        int c = fseek(fp, (long)pos, SEEK_SET) == 0 ? fgetc(fp) : EOF;
        if (c == EOF) break;
        pos += 1 + (uint32_t)c;
    }
    fclose(fp);
    return pos == offset && (long)offset <= len ? 0 : SAVE_DAMAGED;
}

// The `len` bytes of a save, wherever they were kept, checked for this
// player and the story folder as it is now, into `save`.
static int16_t CheckSave(const uint8_t *data, uint32_t len, SAVEFILE_t *save) {
    int16_t result = SaveFileRead(data, len, save);
    if (result < 0) return result;
    // The player's one screen; before the graphics mode is on, the one it will be.
    const hanmodeinfo_t *mode = &_hanmodetable[STORY_SCREEN_MODE];
    if (_getword(save->packed) != mode->width || _getword(save->packed + 2) != mode->height)
        return SAVE_DAMAGED;
    memcpy(CHECKEDSTORY, save->story, SAVE_STORY_SIZE);
    return StoryCheck(save->story, save->offset);
}

// Reads slot `slot` whole, checked, into `data` and `save`.
static int16_t ReadSlot(int16_t slot, uint8_t **data, SAVEFILE_t *save) {
    char name[SAVE_NAME_SIZE];
    uint32_t len;
    *data = NULL;
    if (slot < SAVE_AUTO_SLOT || slot > SAVE_SLOTS) return SAVE_EMPTY;
    SaveSlotName(slot, name);
    int16_t result = ReadWhole(name, SAVE_FILE_MAX, data, &len);
    if (result == -1) return SAVE_EMPTY;
    if (result < 0) return result == SAVE_MEMORY_ERROR ? result : (int16_t)SAVE_DAMAGED;
    return CheckSave(*data, len, save);
}

int16_t ReadSlotScreen(int16_t slot, uint8_t **screen, uint8_t *dac) {
    uint8_t *data;
    SAVEFILE_t save;
    *screen = NULL;
    int16_t result = ReadSlot(slot, &data, &save);
    if (result == 0) {
        *screen = (uint8_t *)farmalloc(SaveScreenSize(&save));
        if (*screen == NULL) {
            result = SAVE_MEMORY_ERROR;
        } else {
            SaveScreenBlock(&save, *screen);
            memcpy(dac, save.dac, sizeof save.dac);
        }
    }
    farfree(data);
    return result;
}

const char *LoadStoryName(void) {
    return CHECKEDSTORY;
}

// A checked save (`result` 0; its bytes `data`, which this takes) held
// until the main loop carries it out, as a load of kind `kind`.
static int16_t HoldLoad(int16_t result, uint8_t *data, const SAVEFILE_t *save, int16_t kind) {
    uint8_t *screen = NULL;
    if (result == 0) {
        screen = (uint8_t *)farmalloc(SaveScreenSize(save));
        if (screen == NULL) result = SAVE_MEMORY_ERROR;
    }
    if (result < 0) {
        farfree(data);
        return result;
    }
    SaveScreenBlock(save, screen);
    LoadCancel();
    LOADBUFFER = data;
    LOADSCREEN = screen;
    LOADSAVE = *save;
    LOADPENDING = kind;
    return 0;
}

int16_t LoadStory(int16_t slot, int16_t quick) {
    uint8_t *data;
    SAVEFILE_t save;
    int16_t result = ReadSlot(slot, &data, &save);
    return HoldLoad(result, data, &save, quick ? LOAD_QUICK : LOAD_MENU);
}

int16_t ResumeStory(void) {
    SAVEFILE_t save;
    uint32_t len = dos_taken_state(NULL, 0);
    if (len == 0) return SAVE_EMPTY;
    uint8_t *data = (uint8_t *)farmalloc(len);
    if (data == NULL) return SAVE_MEMORY_ERROR;
    dos_taken_state(data, len);
    return HoldLoad(CheckSave(data, len, &save), data, &save, LOAD_RESUME);
}

int16_t PeekSlot(int16_t slot, SAVEFILE_t *save) {
    char name[SAVE_NAME_SIZE];
    uint8_t head[SAVE_HEAD_SIZE + 17];
    memset(save, 0, sizeof *save);
    SaveSlotName(slot, name);
    FILE *fp = dos_fopen(name, "rb");
    if (fp == NULL) return SAVE_EMPTY;
    size_t got = fread(head, 1, sizeof head, fp);
    fclose(fp);
    return SaveFilePeek(head, (uint32_t)got, save);
}

void LoadApply(void) {
    const SAVEFILE_t *s = &LOADSAVE;
    uint8_t r[256], g[256], b[256];

    if (!LOADPENDING) return;
    int16_t quick = LOADPENDING == LOAD_QUICK, reload = LOADPENDING == LOAD_RELOAD;
    LOADPENDING = 0;
    MusicStopMenu();

    // The frames first: a notice for a frame file that has gone is then
    // covered by the saved screen.
    for (int i = 0; i < SAVE_TALK_SLOTS; i++) {
        const SAVETALK_t *t = &s->talk[i];
        FreeAnimate((uint8_t)i);
        for (int f = 0; f < SAVE_TALK_FRAMES; f++)
            if (t->name[f][0] != '\0')
                LoadTalkGDF(t->x, t->y, t->name[f], t->picture[f], (uint8_t)i, (uint8_t)f);
        TALKANIMATE[i].x = t->x;
        TALKANIMATE[i].y = t->y;
        TALKANINUM[i] = t->num;
        TALKANISTATE[i] = t->state;
        TALKANICLEAR[i] = t->clear;
    }

    hputimage(0, 0, LOADSCREEN);
    for (int i = 0; i < 256; i++) {
        r[i] = s->dac[3 * i];
        g[i] = s->dac[3 * i + 1];
        b[i] = s->dac[3 * i + 2];
    }
    SetRGB(r, g, b);
    memcpy(red, s->fadered, 256);
    memcpy(green, s->fadegreen, 256);
    memcpy(blue, s->fadeblue, 256);
    hsetoutputmode(s->transparent ? &_putORfont16 : &_putfont16);
    MESSAGEBAND = s->band;
    MESSAGEBANDCOLOUR = s->bandcolour;
    // The clear frame that was on the screen, over the screen saved without it.
    for (int i = 0; i < SAVE_TALK_SLOTS; i++)
        if (s->talk[i].clear >= 0 && s->talk[i].drawn)
            TalkAniShow((uint8_t)i, (int16_t)((s->talk[i].num + 2) % TALKANI_FRAMES));
    _CW->forecolor = s->forecolor;
    _CW->backcolor = s->backcolor;
    _CW->hputchbuf = 0; // a message left between the two bytes of a character
    VARCOUNT = s->varcount;
    MENUCOUNT = s->menucount;
    LoadVar(s->vars, s->varsize);
    LOADPAGE = (int16_t)s->page;

    StoryFileClose();
    if (StoryFileOpen(s->story) < 0) {
        StoryFileNotice(s->story); // gone since the slot was read: the story ends
    } else {
        // Read up to the saved record rather than moved to, so that the
        // record and line numbers of the reports count as in the run saved.
        char skipped[STORY_STRING_SIZE];
        while (ftell(stream) < (long)s->offset && GetString(skipped) > 0) {
        }
    }
    if (s->song[0] != '\0') PlaySong(s->song);

    LoadCancel(); // the slot's bytes and its screen are used up
    if (reload && RELOADNOTICE[0] != '\0') {
        fprintf(stderr, "storyplay: %s\n", RELOADNOTICE);
        QuickNotice("Reloaded: from the start of the scene");
    }
    if (quick) {
        char text[40];
        // In Johab: "N번 칸을 불러왔습니다" (loaded from slot N).
        snprintf(text, sizeof text, "%d%s", SAVE_QUICK_SLOT,
                 "\xa4\xe5 \xc4\x65\xb7\x69 \xa6\x89\x9c\xe1\xb5\xd6\xaf\x73\x93\xa1\x94\x61");
        QuickNotice(text);
    }
}

void AutoSave(void) {
    SaveStory(SAVE_AUTO_SLOT); // nothing to tell: the reader is on the way out
}

void AutoSaveDrop(void) {
    char name[SAVE_NAME_SIZE];
    SaveSlotName(SAVE_AUTO_SLOT, name);
    dos_remove(name);
}

void LoadCancel(void) {
    LOADPENDING = 0;
    farfree(LOADBUFFER);
    farfree(LOADSCREEN);
    LOADBUFFER = LOADSCREEN = NULL;
}

// ------------------------------------------------------- the story again

int16_t LoadRunning(uint32_t offset, const char *notice) {
    SAVEFILE_t save;
    uint8_t *vars = NULL, *screen = NULL;
    int16_t result = CaptureStory(&save, &vars, &screen);
    if (result < 0) {
        farfree(vars);
        farfree(screen);
        return result;
    }
    save.offset = offset;
    save.page = 0; // the record's first page
    LoadCancel();
    LOADBUFFER = vars; // save.vars points into it
    LOADSCREEN = screen;
    LOADSAVE = save;
    snprintf(RELOADNOTICE, sizeof RELOADNOTICE, "%s", notice != NULL ? notice : "");
    LOADPENDING = LOAD_RELOAD;
    return 0;
}
