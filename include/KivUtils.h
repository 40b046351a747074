/*
 * KivUtils: utility functions for the desktop host that downloads Android
 * packages and installs them on a phone over USB.
 *
 * Conventions
 * - Every function has C linkage, an undecorated name and the cdecl calling
 *   convention (the caller removes the arguments). Arguments are 32-bit
 *   integers and pointers on the Windows build.
 * - Texts are zero-terminated UTF-16 strings of KivWChar (wchar_t on Windows,
 *   char16_t elsewhere). The library reads a host's text up to its terminator
 *   and never keeps or frees it.
 * - Output buffers belong to the host; each function says how large they must
 *   be. The library never writes past the size it documents.
 * - Results: an int is 1 (or nonzero) for success and 0 for failure unless the
 *   function says otherwise; a pointer result is null on failure. No exception
 *   and no error text ever leaves the library.
 * - Memory the library hands out is freed only through the library's own
 *   release functions, never with the host's free() or delete.
 * - The library starts no threads, opens no network connection and keeps no
 *   file open between calls.
 * - Windows: the DLL runs on Windows XP SP3 / Server 2003 SP2 and later, on a
 *   P6-class (i686) processor, without SSE2. It imports only functions that
 *   XP SP3's KERNEL32.dll and msvcrt.dll export; its imports, version fields,
 *   TLS and instructions are checked on every build, its behaviour is tested
 *   under Wine (which cannot hide Vista's functions).
 */
#ifndef KIVUTILS_H
#define KIVUTILS_H

/*
 * Version: KivUtilsVersion.h, installed beside this header, defines
 * KIVUTILS_VERSION_MAJOR, KIVUTILS_VERSION_MINOR, KIVUTILS_VERSION_PATCH and
 * KIVUTILS_VERSION_STRING ("major.minor.patch") of the release the header
 * belongs to. Releases with the same major version export the same functions
 * with the same records: a host built against one of them runs with any
 * other. An export or record added, removed or changed makes a new major
 * version (and on Linux a new SONAME, libKivUtils.so.<major>). A minor version
 * extends what existing functions do within their documented results; a
 * patch version only fixes.
 */
#include "KivUtilsVersion.h"

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
typedef wchar_t KivWChar;
#define KIV_WTEXT(s) L##s
#define KIV_CALL __cdecl
#if defined(KIV_BUILDING_LIBRARY)
#define KIV_API /* exported through the module definition file */
#else
#define KIV_API __declspec(dllimport)
#endif
#else
#if defined(__cplusplus)
typedef char16_t KivWChar;
#else
#include <uchar.h>
typedef char16_t KivWChar;
#endif
#define KIV_WTEXT(s) u##s
#define KIV_CALL
#if defined(KIV_BUILDING_LIBRARY)
#define KIV_API __attribute__((visibility("default")))
#else
#define KIV_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Digests and checksums ------------------------------------------- */

/*
 * Writes the 16 bytes at `digest` as 32 lower-case hexadecimal characters,
 * high nibble first, and a terminator: `output` must hold 33 units. Does
 * nothing when either pointer is null.
 */
KIV_API void KIV_CALL MD5ToString(const unsigned char *digest, KivWChar *output);

/*
 * Writes the MD5 digest text of `length` bytes at `data` into `output`
 * (33 units) and returns `output`. A length of 0 gives
 * d41d8cd98f00b204e9800998ecf8427e and does not read `data`; a null `data`
 * is taken as no bytes. A null `output` writes nothing and returns null.
 */
KIV_API KivWChar *KIV_CALL GetBufferMD5(const void *data, uint32_t length, KivWChar *output);

/*
 * Writes the MD5 digest text of the content of the file `path` into `output`
 * (33 units) and returns `output`. A file that cannot be opened (missing, a
 * directory, open for writing elsewhere) or a null path gives the digest of
 * no bytes; a read error in mid-file gives the digest of the bytes read
 * before it. A null `output` writes nothing and returns null.
 */
KIV_API KivWChar *KIV_CALL GetFileMD5(const KivWChar *path, KivWChar *output);

/*
 * Returns the CRC-32 (the one of zlib and zip archives) of the content of the
 * file `path`, its bits in an int. Returns 0 for a null or empty path, a file
 * that cannot be opened, and an empty file. A read error in mid-file gives
 * the CRC of the bytes read before it.
 */
KIV_API int KIV_CALL CalcFileCrc(const KivWChar *path);

/*
 * Returns the size in bytes of the file `path`. Returns 0 for a null or empty
 * path, a file that cannot be opened, and an empty file. A file of 2 GiB
 * (2147483648 bytes) or more, whose size does not fit in an int, gives -1.
 */
KIV_API int KIV_CALL CalcFileSize(const KivWChar *path);

/*
 * Writes `count` random lower-case letters a to z and a terminator into
 * `output`, which must hold count + 1 units, and returns 1. The generator is
 * seeded with the milliseconds (0 to 999) of the current UTC time on every
 * call, so calls with the same count in the same millisecond give the same
 * string. Returns 0 and writes nothing when `output` is null or `count` is 0
 * or negative.
 */
KIV_API int KIV_CALL GetRandString(KivWChar *output, int count);

/* ---- Text encodings and encoded data files ---------------------------- */

/*
 * A parsed XML document that the library made from an encoded data file.
 * Opaque to the host: it comes from OpenKivEncodeFile, is read by the
 * lookups and goes back through CloseKivEncodeFile (or CloseSafetyLibrary).
 */
typedef struct KivXmlDocument KivXmlDocument;

/*
 * Converts `text` to 8-bit text with the calling thread's ANSI code page,
 * Base64-encodes its first `count` bytes (standard alphabet, '=' padding, no
 * line breaks) and writes the Base64 text and a terminator into `output`,
 * which must hold 4 * ceil(count / 3) + 1 units. Returns the number of
 * characters written, terminator not counted. The 8-bit form ends with its
 * terminating zero byte: a count beyond it encodes up to and including that
 * zero and no further. Returns 0 and writes nothing when `count` is 0 or a
 * pointer is null.
 */
KIV_API int KIV_CALL Base64Encode(const KivWChar *text, uint32_t count, KivWChar *output);

/*
 * Loads an encoded data file: the whole file is one Base64 text (one or two
 * characters after the last group of 4, such as a line end, are ignored) of
 * the nibble text of an XML document, taken up to its first zero byte. The
 * decoded text must pass the length checks: a document of n bytes made the
 * standard way loads when n % 3 == 2. Returns the parsed document, also when
 * the XML is not well-formed (the document then holds what the parser kept).
 * Returns null for a null or empty path, a file that does not open, an empty
 * or short file, a text that fails the checks, and a document nested more
 * than 256 elements deep or with an element of more than 1,024 attributes.
 */
KIV_API KivXmlDocument *KIV_CALL OpenKivEncodeFile(const KivWChar *path);

/*
 * Destroys a document returned by OpenKivEncodeFile. Null does nothing.
 * CloseSafetyLibrary is another name of the same function.
 */
KIV_API void KIV_CALL CloseKivEncodeFile(KivXmlDocument *document);
KIV_API void KIV_CALL CloseSafetyLibrary(KivXmlDocument *document);

/*
 * Base64Decode and GetPhoneName are two names of one function kept for older
 * hosts. It takes no notice of any arguments, reads and writes nothing and
 * returns 0. Because the caller removes the arguments (cdecl), a host may
 * declare and call it with any argument list; a host that expects a pointer
 * gets null.
 */
KIV_API int KIV_CALL Base64Decode(void);
KIV_API int KIV_CALL GetPhoneName(void);

/* ---- Configuration file and settings record --------------------------- */

/*
 * The configuration file is "KivConfig.ini" in the directory of the host
 * process's executable file, also when the library lies elsewhere. Its path
 * is built on the first call of any function below and kept until the
 * library is unloaded. When the executable's name cannot be had, or the
 * path would not fit in 260 units, there is no configuration file: every
 * function below returns 0 and leaves its outputs untouched, and
 * GetKivPCSetingStatictic returns a block of zero counters.
 *
 * Values are read and written as the Windows private-profile functions do
 * (the same rules on every system): section and key names are compared
 * without regard to case and without surrounding white space; a value that
 * starts and ends with the same quote (' or ") is read without them; a
 * missing file, section or key reads as missing; a write creates the file,
 * the section (at the end of the file) and the key (at the end of its
 * section) as needed, and keeps every other section, key and comment line
 * (the rewritten file has CR LF line ends, no blank lines and no spaces
 * around '='). The empty section name stands for the lines before the first
 * section header. These functions are called from one thread at a time,
 * reads included: only the building of the path is safe when several
 * threads make the first call together. Writes from several threads at once
 * lose values: each rewrites the file from the copy it read, so eight threads
 * saving a key each into a new file may leave only some of the eight.
 */

/*
 * Reads the value of `key` in `section` into `output`, which holds `size`
 * units: at most size - 1 units and a terminator. A missing value gives the
 * text "ReadFail" (cut to the same size) and the result 0, whatever the
 * size; a value found gives 1, except that a stored value "ReadFail"
 * (exactly so, case counts) reads as missing. An empty key reads as
 * missing. A null `key` lists the key names of the section, a null
 * `section` the section names, each name terminated and the list closed by
 * a second terminator (cut to size - 2 units when it does not fit).
 * Returns 0 and writes nothing when `output` is null or `size` is 0 or
 * negative.
 */
KIV_API int KIV_CALL GetConfigStringValue(const KivWChar *section, const KivWChar *key, KivWChar *output, int size);

/*
 * Reads the value of `key` in `section` as an integer and stores it in
 * `*value`: leading white space, an optional sign, then decimal digits up to
 * the first other character, wrapping modulo 2^32 ("-5" is -5, "12abc" is
 * 12, "abc" is 0). A missing or empty value stores -65533 (0xFFFF0003).
 * Returns 1 when the stored number differs from -65533, else 0 (a stored
 * value -65533 reads as missing). Returns 0 and stores nothing when `value`
 * is null.
 */
KIV_API int KIV_CALL GetConfigIntValue(const KivWChar *section, const KivWChar *key, int32_t *value);

/*
 * Sets `key` in `section` to the text `value` (leading white space dropped)
 * and returns 1, or 0 when the file could not be written. A null `value`
 * removes the key, a null `key` removes the whole section; removing what is
 * not there succeeds. A null `section` writes nothing and returns 0. On
 * POSIX the file is replaced whole (a new file beside it, then renamed), so
 * a failed write leaves the old file as it was; a file that exists but
 * cannot be read is not written (0); the new file keeps the old one's
 * permissions, and a symbolic link stays a link to the replaced file.
 */
KIV_API int KIV_CALL SaveConfigValue(const KivWChar *section, const KivWChar *key, const KivWChar *value);

/*
 * SaveConfigValue with `value` written as decimal text ("-5" for minus
 * five).
 */
KIV_API int KIV_CALL SaveConfigIntValue(const KivWChar *section, const KivWChar *key, int32_t value);

/*
 * The host's settings, stored in the configuration file under the sections
 * and keys named beside each field. Owned by the host; 548 bytes without
 * gaps on every build.
 */
typedef struct KivPCSeting {
  int32_t ExitOption;            /* BaseApp / ExitOption */
  int32_t DownloadTaskAutoLevel; /* Download / DownloadTaskAutoLevel */
  KivWChar SavePath[260];        /* Download / SavePath, zero-terminated */
  int32_t MaxDownloadCount;      /* Download / MaxDownloadCount */
  int32_t DownloadCompleteAudio; /* Download / DownloadCompleteAudio */
  int32_t InstallTaskAutoLevel;  /* InstallAPP / InstallTaskAutoLevel */
  int32_t InstallSavePath;       /* InstallAPP / SavePath */
  int32_t UpdataAutoLevel;       /* Updata / UpdataAutoLevel */
} KivPCSeting;

/*
 * How often the user changed each setting since the library was loaded:
 * each counter is raised by one when SaveKivPCSeting changes its field to
 * the value named (a change: the value saved differs from the one in the
 * file just before). Note the order of the audio pair: off before on.
 */
typedef struct KivPCSetingStatictic {
  int32_t ExitOptionOnCount;           /* ExitOption to nonzero */
  int32_t ExitOptionOffCount;          /* ExitOption to 0 */
  int32_t DownloadAutoLevel1Count;     /* DownloadTaskAutoLevel to 1 */
  int32_t DownloadAutoLevel2Count;     /* DownloadTaskAutoLevel to 2 */
  int32_t DownloadAutoLevelOtherCount; /* DownloadTaskAutoLevel to another */
  int32_t SavePathChangeCount;         /* SavePath (case counts) */
  int32_t MaxDownloadChangeCount;      /* MaxDownloadCount */
  int32_t CompleteAudioOffCount;       /* DownloadCompleteAudio to 0 */
  int32_t CompleteAudioOnCount;        /* DownloadCompleteAudio to nonzero */
  int32_t InstallAutoLevelOnCount;     /* InstallTaskAutoLevel to nonzero */
  int32_t InstallAutoLevelOffCount;    /* InstallTaskAutoLevel to 0 */
  int32_t InstallSavePathOnCount;      /* InstallSavePath to nonzero */
  int32_t InstallSavePathOffCount;     /* InstallSavePath to 0 */
  int32_t UpdataAutoLevelOnCount;      /* UpdataAutoLevel to nonzero */
  int32_t UpdataAutoLevelOffCount;     /* UpdataAutoLevel to 0 */
  int32_t DefaultIniCreateCount;       /* CreateKivPCDefaultIniFile calls */
} KivPCSetingStatictic;

/* The layouts, checked by every compiler that reads this header. */
typedef char KivPCSetingSizeCheck[sizeof(KivPCSeting) == 548 ? 1 : -1];
typedef char KivPCSetingSavePathCheck[offsetof(KivPCSeting, SavePath) == 8 ? 1 : -1];
typedef char KivPCSetingMaxDownloadCheck[offsetof(KivPCSeting, MaxDownloadCount) == 528 ? 1 : -1];
typedef char KivPCSetingUpdataCheck[offsetof(KivPCSeting, UpdataAutoLevel) == 544 ? 1 : -1];
typedef char KivPCSetingStaticticSizeCheck[sizeof(KivPCSetingStatictic) == 64 ? 1 : -1];
typedef char KivPCSetingStaticticAudioCheck[offsetof(KivPCSetingStatictic, CompleteAudioOffCount) == 28 ? 1 : -1];

/*
 * Deletes the configuration file, every section in it included, and writes
 * a new one holding the default settings: Download/DownloadTaskAutoLevel 1,
 * Download/SavePath c:/KivDownload, Download/MaxDownloadCount 5,
 * Download/DownloadCompleteAudio 1, BaseApp/ExitOption 1,
 * InstallAPP/InstallTaskAutoLevel 1, InstallAPP/SavePath 1,
 * Updata/UpdataAutoLevel 1, Download/DownloadInfo DownloadInfo.xml and
 * Download/DownloadedSound /appicon/download-complete.wav. Raises
 * DefaultIniCreateCount. Returns 1 when the last value was written, else 0.
 */
KIV_API int KIV_CALL CreateKivPCDefaultIniFile(void);

/*
 * Counts the changes of `settings` against the file's current values (see
 * KivPCSetingStatictic), then writes its eight fields. A SavePath without a
 * terminator is taken as its first 259 units. Returns 1 when the last value
 * (UpdataAutoLevel) was written, else 0; 0 and nothing counted or written
 * when `settings` is null.
 */
KIV_API int KIV_CALL SaveKivPCSeting(const KivPCSeting *settings);

/*
 * Fills every field of `settings` from the file: a missing integer is
 * -65533, a missing SavePath is "ReadFail" (a value found: at most 259
 * units and a terminator). Returns the UpdataAutoLevel read (-65533 when it
 * is missing), which is not a success flag; 0 and nothing written when
 * `settings` is null.
 */
KIV_API int KIV_CALL LoadKivPCSeting(KivPCSeting *settings);

/*
 * The library's change counters, read in place: the same pointer on every
 * call, valid while the library is loaded. Zero at load, never reset, not
 * kept across loads.
 */
KIV_API const KivPCSetingStatictic *KIV_CALL GetKivPCSetingStatictic(void);

/* ---- Safety library and driver catalogue ----------------------------- */

/*
 * The host's records of the lookups. Fields in this order, without gaps:
 * 32-bit integers and arrays of UTF-16 units, each text terminated within
 * its array. The lookups fill them in place and never clear a field they do
 * not write; a text longer than its field is cut to fit, terminated, and
 * nothing is ever written past the field.
 */
typedef struct PermissionInfo {
  KivWChar enname[128];  /* in: English name of the permission */
  KivWChar cnname[128];  /* out: its display name */
  int32_t scores;        /* out: its score */
  KivWChar suggest[1024]; /* out: advice */
} PermissionInfo;

typedef struct RateInfo {
  KivWChar md5[128]; /* in: the package's MD5 digest text, may be empty */
  int32_t score;     /* in: the package's score */
  KivWChar rate[32]; /* out: rating */
  KivWChar suggest[128]; /* out: advice */
  int32_t starlevel; /* out: star level (levels only) */
} RateInfo;

typedef struct DriverXmlInfo {
  uint32_t vendorId;            /* in: USB vendor identifier */
  uint32_t productId;           /* in: USB product identifier */
  unsigned char hostBlock[388]; /* the host's: never read or written */
  int32_t debugModule;          /* out: 1 when "debug" has module="true", else 0 */
  int32_t identifyType;         /* out: 2 when "identify" has type="productstring", else 1 */
  KivWChar xp32driver[1024];    /* out: driver texts */
  KivWChar xp64driver[1024];
  KivWChar win732driver[1024];
  KivWChar win764driver[1024];
} DriverXmlInfo;

typedef char PermissionInfoSizeCheck[sizeof(PermissionInfo) == 2564 ? 1 : -1];
typedef char PermissionInfoScoresCheck[offsetof(PermissionInfo, scores) == 512 ? 1 : -1];
typedef char RateInfoSizeCheck[sizeof(RateInfo) == 584 ? 1 : -1];
typedef char RateInfoRateCheck[offsetof(RateInfo, rate) == 260 ? 1 : -1];
typedef char RateInfoStarlevelCheck[offsetof(RateInfo, starlevel) == 580 ? 1 : -1];
typedef char DriverXmlInfoSizeCheck[sizeof(DriverXmlInfo) == 8596 ? 1 : -1];
typedef char DriverXmlInfoDebugCheck[offsetof(DriverXmlInfo, debugModule) == 396 ? 1 : -1];
typedef char DriverXmlInfoWin764Check[offsetof(DriverXmlInfo, win764driver) == 6548 ? 1 : -1];

/*
 * Looks the permission named by record->enname up in a safety library
 * document from OpenKivEncodeFile. The document's root must be
 * "safetylibrary" whose first attribute is "version" = 1, its first child
 * "apkpermissions", whose first child "permissions" starts the items; the
 * item whose "enname" equals the name (ignoring ASCII case, in the thread's
 * ANSI code page) gives "cnname", "scores" and "suggest" (an attribute an
 * item lacks is taken from the first following item that has it). Empty
 * values leave their fields as they were. Returns 1 when cnname holds text
 * afterwards, else 0; 0 for a null document or record or an empty enname.
 */
KIV_API int KIV_CALL GetPermissionInfo(const KivXmlDocument *document, PermissionInfo *record);

/*
 * Rates a package. Behind the root's first child element the document must
 * have an element "apkmd5" and one "safetylevel" (exact names). An entry of
 * "apkmd5" whose "value" equals record->md5 (ignoring ASCII case) gives
 * "rate" and "suggest"; otherwise the first level of "safetylevel" whose
 * "scoresMax" holds record->score above the last "scoresMin" seen (0 at
 * first) gives "rate", "suggest" and "starlevel". Values are copied also
 * when empty. Returns 1 when an entry or a level was found, else 0; a
 * negative score selects no level. 0 for a null document or record.
 */
KIV_API int KIV_CALL GetRateInfo(const KivXmlDocument *document, RateInfo *record);

/*
 * Kept for older hosts: takes no arguments, opens nothing and returns 0.
 * The safety library "UbrCustom.dat" beside the library is opened with
 * OpenKivEncodeFile and closed with CloseSafetyLibrary.
 */
KIV_API int KIV_CALL OpenSafetyLibrary(void);

/*
 * Looks the phone record->vendorId / record->productId up in the driver
 * catalogue "UbrConfig.dat" beside the library, which is loaded for this
 * call and freed before it returns. Identifiers are matched as "%04x" text
 * (lower case, at least four digits; the file's "id" compares ignoring
 * case). Sets debugModule and identifyType, then copies the texts of
 * "win732driver", "win764driver", "xp32driver" and "xp64driver" that the
 * phone's "module" element holds; a driver the catalogue lacks leaves its
 * field as it was. Returns 1 when the phone's "module" element was reached,
 * else 0: a null record, no catalogue, a catalogue that does not load or
 * lacks an element on the way, an unknown phone. Fields written before a
 * later step fails stay written.
 */
KIV_API int KIV_CALL GetKivDriverXmlInfo(DriverXmlInfo *record);

/* ---- String cipher ---------------------------------------------------- */

/*
 * Enciphers `text` for KivDecrypt. The text is converted with the system's
 * ANSI code page (characters the code page lacks become its default
 * character); the first `len` bytes of that 8-bit form are written to `out`
 * as nibble text (each byte as two bytes: high nibble + 0x78, low nibble +
 * 0x7A), then a zero byte, then zero bytes up to P, which is 2 * len rounded
 * up to a multiple of 16. Bytes 0 to P - 1 are then enciphered in place with
 * AES-256 in CBC mode under a key built into the library and an all-zero
 * initialisation vector, and P is returned: the ciphertext is out[0] to
 * out[P - 1]. Equal texts and lengths always give equal ciphertext.
 * `len` counts bytes of the 8-bit form: its length enciphers the whole text,
 * one more enciphers its terminating zero too (which deciphers to the same
 * text), fewer enciphers a prefix, and a larger len is taken as the length
 * plus one. `out` must hold at least P bytes and at least 2 * len + 1 bytes
 * (len so taken); when 2 * len is a multiple of 16, out[2 * len] holds the
 * zero byte just after the ciphertext. Returns 0 and leaves `out` untouched
 * when `len` is 0, `out` or `text` is null, or the text cannot be converted.
 */
KIV_API uint32_t KIV_CALL KivEncrypt(const KivWChar *text, uint32_t len, unsigned char *out);

/*
 * Deciphers `len` bytes of ciphertext made by KivEncrypt, writes the text and
 * a terminator into `out`, which must hold at least len / 2 + 1 units, and
 * returns the text's length in units, terminator not counted. Only whole
 * blocks of 16 bytes are deciphered and the last len % 16 bytes are ignored:
 * a len from 1 to 15 writes the empty text and returns 0. The text is
 * converted with the calling thread's ANSI code page; when that differs from
 * the system's code page KivEncrypt used, characters outside ASCII may not
 * come back as they went in. Nothing checks the ciphertext: any bytes
 * decipher to some text, and bytes the code page cannot convert give the
 * empty text and 0. Returns 0 and leaves `out` untouched when `len` is 0 or
 * `data` or `out` is null.
 */
KIV_API int KIV_CALL KivDecrypt(const unsigned char *data, uint32_t len, KivWChar *out);

/* ---- Installer usage record ------------------------------------------ */

/*
 * How the host's installer window was used: ten counters the library only
 * reads and gives no meaning beyond their names (units of the time fields
 * are the host's). Owned by the host; 40 bytes without gaps on every build.
 */
typedef struct KivInstallerUiRecord {
  int32_t clickcount_detail;
  int32_t clickcount_phoneorsd;
  int32_t clickcount_delete;
  int32_t clickcount_choosechange;
  int32_t clickcount_popuplist;
  int32_t clickcount_install;
  int32_t clickcount_uninstall;
  int32_t installcount_once;
  int32_t installtime_once;
  int32_t runtime_once;
} KivInstallerUiRecord;

typedef char KivInstallerUiRecordSizeCheck[sizeof(KivInstallerUiRecord) == 40 ? 1 : -1];
typedef char KivInstallerUiRecordRuntimeCheck[offsetof(KivInstallerUiRecord, runtime_once) == 36 ? 1 : -1];

/*
 * Builds the usage record's query-string text: "KIVVER=1000&UIRECORDINFO="
 * followed by a JSON object made opaque and URL-safe (nibble text, then
 * Base64, then URL encoding with "%XX" escapes for '+', '/' and '='), all
 * plain ASCII. The object, as jsoncpp's styled writer writes it, has eleven
 * members in ascending order of their names, one a line indented by three
 * spaces: each counter of `*record` under its field's name as a JSON integer
 * (negative values stay negative) and "hostid", the JSON string of `hostId`
 * (characters beyond ASCII as "\uXXXX" escapes). The identifier is cut to its
 * first characters whose form in the calling thread's ANSI code page takes
 * at most 32 bytes, never inside a character (a character the code page lacks
 * counts as its default character), and those characters arrive as the host
 * wrote them, not as their ANSI form; an unpaired surrogate arrives as
 * U+FFFD. The text goes into a new zero-terminated buffer from
 * the library's heap, whose address is stored in `*info`; the host owns it
 * and frees it with ReleaseKivInstallerUiRecordInfo only. Returns the text's
 * length in bytes, terminator not counted. Returns 0, allocates nothing and
 * leaves `*info` untouched when `record` or `info` is null, `hostId` is null
 * or empty, or the buffer cannot be allocated.
 */
KIV_API int KIV_CALL BuildKivInstallerUiRecordInfo(const KivInstallerUiRecord *record, const KivWChar *hostId,
                                                   char **info);

/*
 * Frees a buffer that BuildKivInstallerUiRecordInfo returned. Null does
 * nothing.
 */
KIV_API void KIV_CALL ReleaseKivInstallerUiRecordInfo(char *info);

/* ---- Log file --------------------------------------------------------- */

/*
 * Appends one line to "KivLogcat.txt" in the library's own directory: the
 * local time of day as HH:MM:SS (24-hour clock), " - ", the message and a
 * line end (CR LF on Windows, LF elsewhere; every line feed of the message
 * is written so too). The message is `format` with its arguments, formatted
 * as the Windows C runtime's wide printf does: "%s" takes a KivWChar string,
 * "%hs" an 8-bit one, "%c" a KivWChar, "%d" an int, "%ld" a long, and the
 * flags, widths and precisions of printf; a format without conversions is
 * the message as it stands. A message longer than 40959 units is cut there.
 * The file holds 8-bit text in the ANSI code page (UTF-8 outside Windows): a
 * character without an 8-bit form is written as the code page's default
 * character. The file is created when missing, opened for this call only,
 * shared with other readers and writers, and earlier lines are never
 * changed. Lines written at the same moment by several threads or processes
 * each arrive whole, one after the other (on Windows the writers of one file
 * take turns through a named mutex of its path). Returns 0 when the line was
 * written, and also, writing nothing and creating nothing, when `format` is
 * null or the file cannot be opened (directory missing or not writable, file
 * read-only or locked); returns EOF (-1) when the file opened but the line
 * could not be written out.
 *
 * The format and its arguments are the host's, and so is the C runtime
 * locale they are formatted in (on Windows msvcrt.dll's, one for the whole
 * process, which any module's setlocale sets): it decides the decimal point
 * of "%f" and "%g", and on Windows the code page "%hs" and "%hc" are read in
 * (in the "C" locale each byte is the character of the same number, as it
 * always is elsewhere). This is the one place where the library follows
 * that locale: it reads and writes its files alike in every locale.
 */
KIV_API int KIV_CALL KivLogcat(const KivWChar *format, ...);

/* ---- Zip archives ----------------------------------------------------- */

/*
 * Extracts every item of the zip archive `archivePath` into the directory
 * `destinationDirectory`, in the archive's order, recreating its folders
 * and giving each file the attributes (read-only, hidden, system, archive)
 * and times recorded in the archive. The destination and its missing parents
 * are created. A relative destination is taken from the current directory.
 *
 * Returns 1 only when every item was extracted. Returns 0, having written
 * nothing, for a null or empty argument or an archive that cannot be opened
 * or whose items cannot be counted. Returns 0 too when an item ended the
 * extraction early: the items before it stay extracted, the ones after it
 * are not attempted. An item ends the extraction when its name is refused
 * or cannot be created, when its entry is damaged, when its data is
 * corrupted (it does not match its CRC-32 or its declared size), when it is
 * encrypted (no passwords are supported), when its data overlaps another
 * item's, when an existing read-only file stands in its place, and when
 * writing its file fails.
 *
 * Before anything is written, the sum of the items' sizes as the archive
 * declares them is compared with the space free for the caller on the
 * destination's volume (or its nearest existing parent's): an archive that
 * cannot fit returns 0 and writes nothing, not even the destination. What
 * the file system needs beyond the data (blocks, folders) and what other
 * programs write meanwhile are not foreseen: a write that fails because the
 * disk is full ends the extraction at its item with 0, as above.
 *
 * Every file is written whole under a temporary name in its item's folder
 * (".kiv<process id>-<n>.tmp" on POSIX, "~kiv<process id>-<n>.tmp" on
 * Windows, the names the list files' temporary files have) and takes its
 * name by a rename only once its data is complete and its size and CRC-32
 * checked. A file that stood at that path stays exactly as it was (content,
 * attributes, times) until then, and when the item fails: an item that
 * fails leaves no file of its own and no temporary file. The folders made
 * for it stay.
 *
 * A new file (nothing stood at its path) takes its name as soon as it is
 * written, by a rename that refuses to replace anything (on POSIX file
 * systems that cannot refuse, a look just before it), and is not flushed:
 * the system writes it out as it writes any program's files. A file that
 * replaces one is flushed before its rename, in groups of up to 256: the
 * group's files are written, then flushed together, then renamed, then
 * their folders flushed (on Windows each rename writes through); an item
 * whose file cannot be flushed (a full disk may show only then) fails, with
 * the items after it in its group.
 *
 * After a crash no file that stood at an item's path is lost or mixed: the
 * path holds that file or the whole new one, on any file system, and the new
 * one once the call returned 1. After a killed process a new item's path
 * holds nothing or the whole new file. After a power cut or a system that
 * stopped, a new item written shortly before may also be missing, empty or
 * incomplete (zeros where its data had not reached the disk), on a file
 * system that does not write a file's data out before a rename of it.
 * Flushing every new file too made an extraction of 2,000 small files three
 * and a half times as slow. A crash may leave the temporary files of the
 * items being written. No later call removes them (one may belong to an
 * extraction still running); a host may delete files of those names when no
 * extraction runs.
 *
 * Item names lose a drive prefix, leading separators and leading "..\" or
 * "../" parts, so "../a.txt" and "C:\a.txt" land inside the destination.
 * A name that still holds a ".." part, a ':' or a Windows device name (CON,
 * PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with or without an extension) is
 * refused, and no name, path or folder level longer than 259 units is cut
 * into another. A name is refused too when one of its folders (or, for a
 * folder item, the folder itself) already stands below the destination as a
 * symbolic link, or on Windows as any reparse point (a junction, a symbolic
 * link, a mount point), since its items would land wherever the link
 * leads; the destination itself may be such a link or lie under one. So
 * nothing is written outside the destination (short of another program
 * changing its folders during the call). A name ending in '/' or '\' is a
 * folder.
 *
 * On POSIX systems a file that replaces another keeps its permission bits
 * but belongs to the user who extracts: the set-user-ID and set-group-ID
 * bits are kept only where its owner, or for set-group-ID its group, is
 * the old file's.
 *
 * Memory: an item whose size and compressed size, as the archive declares
 * them, are each at most 64 MiB is inflated in one piece, its compressed
 * data and its data both in memory. So a call may take up to 128 MiB (the
 * largest block of each kind, kept until it returns) besides under 200 KiB of
 * its own, whatever the archive holds. In a 32-bit process, where that much
 * contiguous address space may be missing, an item whose blocks cannot be
 * had is inflated through the small buffers instead, as larger items always
 * are: lack of memory for it never fails an item, and the checks are the
 * same either way.
 */
KIV_API int KIV_CALL UnZipAllFile(const KivWChar *destinationDirectory, const KivWChar *archivePath);

/* ---- Download list and download history list ------------------------- */

/*
 * The two lists are stored as XML files at paths the host chooses. Every
 * call reads and parses the whole file; save and remove write the whole
 * document back, each changing only its own list element ("DownloadList" or
 * "DownloadHistoryList", the first child of that name of the document's
 * first element) and leaving every other node as it was read. A file the
 * library starts holds the declaration <?xml version="1.0" encoding="gb2312"
 * ?> and the root element "KivInfo". Texts go between the records and the
 * file (element names, attribute values) and into the path through the
 * calling thread's ANSI code page (UTF-8 outside Windows).
 *
 * The list element's "Count" attribute is the library's running count: one
 * more per item element a save adds, one less per item element a remove
 * deletes, read as a decimal integer (absent or not a number: 0) and never
 * recomputed from the items.
 *
 * A file is written as a whole new file beside the old one, flushed to disk
 * and then renamed over it: a crash, a full disk or a killed process leaves
 * the old list or the new one, never a mix. On Windows a rename that another
 * program's handle blocks (a scanner that opened the file without delete
 * sharing) is tried again for about a second before the write fails. A
 * list file that is read-only (on POSIX: without write permission for its
 * owner) is never replaced: save and remove return 0 and leave it. The new
 * file keeps the old one's hidden and system attributes on Windows (the
 * system sets its archive attribute, as on any changed file), and its
 * permissions on POSIX. Every path that loads also saves: the new file's
 * short name in the same folder never makes its path or name longer than
 * the list's. A list file that exists but does not parse (nesting more
 * than 256 elements deep or an element with more than 1,024 attributes
 * counts as not parsing) is kept under its name plus ".bad" (replacing an
 * older ".bad") before a save or remove writes a new document in its place.
 *
 * The two counts take a path only and are C functions; save, load, remove
 * and release exchange C++ records and are declared for C++ hosts below.
 */

/*
 * Returns the "Count" of the download list in the file `path` (which may
 * differ from the number of item elements). Returns 0 for a null path, a
 * missing, unreadable or unparsable file and a document without any
 * element. Never writes or creates the file.
 */
KIV_API int KIV_CALL KivUtilsGetDownloadCount(const KivWChar *path);

/* The "Count" of the history list ("DownloadHistoryList"), as above. */
KIV_API int KIV_CALL KivUtilsGetHistoryCount(const KivWChar *path);

#ifdef __cplusplus
}
#endif

/*
 * The list records (C++ hosts).
 *
 * On Windows they have the layout and memory rules of Visual C++'s x86
 * Release standard library in Visual Studio 2015 to 2022 (2012 and 2013 lay
 * the strings and vectors out the same way), whichever compiler builds the
 * host:
 * - KivWString, 24 bytes: at offset 0 either 8 units of inline text or the
 *   pointer to a heap block, at 16 the length, at 20 the capacity (in units,
 *   terminator not counted). The text is inline while the capacity is 7 or
 *   less, else in a block of (capacity + 1) * 2 bytes.
 * - DownloadRecordList and DownloadFileInfoList, 12 bytes: pointers to the
 *   first record pointer, past the last one, and past the capacity.
 * - Memory comes from the process heap (GetProcessHeap), as a Visual C++
 *   program's operator new takes it; string and array blocks of 4096 bytes
 *   or more are laid out as its std::allocator lays them out (the address
 *   aligned to 32 bytes, the heap block's own address in the 4 bytes before
 *   it).
 * - A record deletes its HostObject through the first entry of the object's
 *   virtual function table, Visual C++'s scalar deleting destructor.
 * A Visual C++ host uses its own std::wstring and std::vector, and must be a
 * Release build (_ITERATOR_DEBUG_LEVEL 0): a Debug build's containers hold
 * one more pointer, and there the list functions refuse to compile (the C
 * functions work in every configuration). Any other Windows compiler
 * (mingw-w64 g++, clang) gets the host-side types below, which have the
 * same layout and follow the same memory rules; the library itself is built
 * with them.
 *
 * On Linux the records hold the compiler's own std::basic_string<char16_t>
 * and std::vector (libstdc++), and memory is its operator new's.
 *
 * A loaded list is the host's to use as C++ programs use such objects
 * until it goes to its release function: read and assign its strings,
 * attach a HostObject to a record, add its own records (made with new) or
 * take records out. The release function frees whatever the list then
 * holds, the host's own records and strings included.
 */
#ifdef __cplusplus
#include <string>
#include <utility>
#include <vector>

/* A Visual C++ host's containers have the records' layout in Release only. */
#if defined(_MSC_VER) && defined(_ITERATOR_DEBUG_LEVEL)
#if _ITERATOR_DEBUG_LEVEL != 0
#define KIV_LIST_RECORDS_DEBUG_LAYOUT 1
#endif
#elif defined(_MSC_VER) && defined(_DEBUG)
#define KIV_LIST_RECORDS_DEBUG_LAYOUT 1
#endif

#if defined(_WIN32) && !defined(_MSC_VER)
#include <stdlib.h>

#include <new>
#include <stdexcept>
#include <type_traits>

/*
 * Any other Windows compiler: host-side types with the Visual C++ layout.
 *
 * KivProcessHeap is the process heap; the library supplies its own
 * definitions through its platform layer.
 */
struct KivProcessHeap {
  static void *Allocate(size_t bytes); /* null when the heap is exhausted */
  static void Free(void *block);
};

#if !defined(KIV_BUILDING_LIBRARY)
/* KERNEL32's own declarations, as <windows.h> has them. */
extern "C" {
__declspec(dllimport) void *__stdcall GetProcessHeap(void);
__declspec(dllimport) void *__stdcall HeapAlloc(void *heap, unsigned long flags, unsigned long bytes);
__declspec(dllimport) int __stdcall HeapFree(void *heap, unsigned long flags, void *block);
}
inline void *KivProcessHeap::Allocate(size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }
inline void KivProcessHeap::Free(void *block) { HeapFree(GetProcessHeap(), 0, block); }
#endif

/*
 * Blocks as Visual C++'s std::allocator lays them out on the process heap:
 * below 4096 bytes a plain heap block; from 4096 bytes on, a heap block 35
 * bytes larger, the address handed out aligned to 32 bytes with the heap
 * block's address stored in the 4 bytes before it. Freeing checks that
 * stored address as Visual C++ does, and ends the process when it cannot
 * be the block's.
 */
struct KivHostBlocks {
  enum { kBigBlock = 4096, kBigAlignment = 32, kBigExtra = sizeof(void *) + kBigAlignment - 1 };

  /* A block as operator new gives it. */
  static void *New(size_t bytes) {
    void *block = KivProcessHeap::Allocate(bytes == 0 ? 1 : bytes);
    if (block == 0) throw std::bad_alloc();
    return block;
  }

  /* A block as std::allocator gives it. */
  static void *Allocate(size_t bytes) {
    if (bytes == 0) return 0;
    if (bytes < kBigBlock) return New(bytes);
    if (bytes > static_cast<size_t>(-1) - kBigExtra) throw std::bad_alloc();
    const size_t block = reinterpret_cast<size_t>(New(bytes + kBigExtra));
    const size_t address = (block + kBigExtra) & ~static_cast<size_t>(kBigAlignment - 1);
    reinterpret_cast<size_t *>(address)[-1] = block;
    return reinterpret_cast<void *>(address);
  }

  static void Free(void *pointer, size_t bytes) {
    if (pointer == 0) return;
    if (bytes >= kBigBlock) {
      const size_t address = reinterpret_cast<size_t>(pointer);
      const size_t block = reinterpret_cast<const size_t *>(address)[-1];
      const size_t shift = address - block;
      if (shift < sizeof(void *) || shift > kBigExtra) abort();
      pointer = reinterpret_cast<void *>(block);
    }
    KivProcessHeap::Free(pointer);
  }
};

/* std::vector's allocator for the record lists. */
template <class T>
class KivHostAllocator {
 public:
  typedef T value_type;
  KivHostAllocator() {}
  template <class U>
  KivHostAllocator(const KivHostAllocator<U> &) {}
  T *allocate(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T *>(KivHostBlocks::Allocate(count * sizeof(T)));
  }
  void deallocate(T *pointer, size_t count) { KivHostBlocks::Free(pointer, count * sizeof(T)); }
};
template <class T, class U>
bool operator==(const KivHostAllocator<T> &, const KivHostAllocator<U> &) { return true; }
template <class T, class U>
bool operator!=(const KivHostAllocator<T> &, const KivHostAllocator<U> &) { return false; }

/*
 * UTF-16 text in Visual C++'s std::wstring layout, with the everyday part
 * of std::wstring's interface. Capacity grows as Visual C++'s does (the
 * length asked for with the low three bits set, or half as much again).
 * Converts from std::wstring; str() gives one back.
 */
class KivWString {
 public:
  typedef KivWChar value_type;
  typedef size_t size_type;
  typedef KivWChar &reference;
  typedef const KivWChar &const_reference;
  typedef KivWChar *iterator;
  typedef const KivWChar *const_iterator;
  static const size_t npos = static_cast<size_t>(-1);

  KivWString() { MakeEmpty(); }
  KivWString(const KivWChar *text) {
    MakeEmpty();
    assign(text);
  }
  KivWString(const KivWChar *text, size_t count) {
    MakeEmpty();
    assign(text, count);
  }
  KivWString(size_t count, KivWChar unit) {
    MakeEmpty();
    assign(count, unit);
  }
  template <class Iterator, class = typename std::enable_if<!std::is_integral<Iterator>::value>::type>
  KivWString(Iterator first, Iterator last) {
    MakeEmpty();
    for (; first != last; ++first) push_back(static_cast<KivWChar>(*first));
  }
  KivWString(const std::basic_string<KivWChar> &text) {
    MakeEmpty();
    assign(text.data(), text.size());
  }
  KivWString(const KivWString &other) {
    MakeEmpty();
    assign(other.data(), other.size());
  }
  KivWString(KivWString &&other) noexcept : storage_(other.storage_), size_(other.size_), capacity_(other.capacity_) {
    other.MakeEmpty();
  }
  ~KivWString() { FreeUnits(); }

  KivWString &operator=(const KivWString &other) { return this == &other ? *this : assign(other.data(), other.size()); }
  KivWString &operator=(KivWString &&other) noexcept {
    if (this != &other) {
      FreeUnits();
      storage_ = other.storage_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.MakeEmpty();
    }
    return *this;
  }
  KivWString &operator=(const KivWChar *text) { return assign(text); }
  KivWString &operator=(KivWChar unit) { return assign(1, unit); }

  KivWString &assign(const KivWChar *text) { return assign(text, Traits::length(text)); }
  KivWString &assign(const KivWChar *text, size_t count) {
    if (count > capacity_) return Reallocate(Grown(count), 0, text, count);
    Traits::move(Units(), text, count);
    return SetSize(count);
  }
  KivWString &assign(size_t count, KivWChar unit) {
    clear();
    return append(count, unit);
  }
  KivWString &append(const KivWChar *text) { return append(text, Traits::length(text)); }
  KivWString &append(const KivWString &other) { return append(other.data(), other.size()); }
  KivWString &append(const KivWChar *text, size_t count) {
    if (count > max_size() - size_) throw std::length_error("KivWString too long");
    if (size_ + count > capacity_) return Reallocate(Grown(size_ + count), size_, text, count);
    Traits::move(Units() + size_, text, count);
    return SetSize(size_ + count);
  }
  KivWString &append(size_t count, KivWChar unit) {
    if (count > max_size() - size_) throw std::length_error("KivWString too long");
    if (size_ + count > capacity_) Reallocate(Grown(size_ + count), size_, 0, 0);
    Traits::assign(Units() + size_, count, unit);
    return SetSize(size_ + count);
  }
  KivWString &operator+=(const KivWString &other) { return append(other); }
  KivWString &operator+=(const KivWChar *text) { return append(text); }
  KivWString &operator+=(KivWChar unit) { return append(1, unit); }
  void push_back(KivWChar unit) { append(1, unit); }
  void pop_back() { SetSize(size_ - 1); }
  void clear() { SetSize(0); }
  void resize(size_t size, KivWChar unit = KivWChar()) {
    if (size > size_) {
      append(size - size_, unit);
    } else {
      SetSize(size);
    }
  }
  void reserve(size_t capacity) {
    if (capacity > capacity_) Reallocate(Grown(capacity), size_, 0, 0);
  }
  /* Back into the inline buffer when the text fits there, as Visual C++. */
  void shrink_to_fit() {
    if (capacity_ < kInlineUnits || size_ >= kInlineUnits) return;
    KivWChar *block = storage_.pointer;
    const size_t bytes = (capacity_ + 1) * sizeof(KivWChar);
    Traits::copy(storage_.buffer, block, size_ + 1);
    capacity_ = kInlineUnits - 1;
    KivHostBlocks::Free(block, bytes);
  }
  void swap(KivWString &other) {
    std::swap(storage_, other.storage_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  size_t size() const { return size_; }
  size_t length() const { return size_; }
  size_t capacity() const { return capacity_; }
  size_t max_size() const { return 0x7FFFFFFE / sizeof(KivWChar) - 1; }
  bool empty() const { return size_ == 0; }
  const KivWChar *data() const { return Units(); }
  KivWChar *data() { return Units(); }
  const KivWChar *c_str() const { return Units(); }
  KivWChar &operator[](size_t index) { return Units()[index]; }
  const KivWChar &operator[](size_t index) const { return Units()[index]; }
  KivWChar &front() { return Units()[0]; }
  const KivWChar &front() const { return Units()[0]; }
  KivWChar &back() { return Units()[size_ - 1]; }
  const KivWChar &back() const { return Units()[size_ - 1]; }
  iterator begin() { return Units(); }
  iterator end() { return Units() + size_; }
  const_iterator begin() const { return Units(); }
  const_iterator end() const { return Units() + size_; }
  const_iterator cbegin() const { return Units(); }
  const_iterator cend() const { return Units() + size_; }

  int compare(const KivWChar *text, size_t count) const {
    const int order = Traits::compare(data(), text, size_ < count ? size_ : count);
    return order != 0 ? order : size_ < count ? -1 : size_ > count ? 1 : 0;
  }
  int compare(const KivWString &other) const { return compare(other.data(), other.size()); }
  int compare(const KivWChar *text) const { return compare(text, Traits::length(text)); }
  std::basic_string<KivWChar> str() const { return std::basic_string<KivWChar>(data(), size_); }

 private:
  typedef std::char_traits<KivWChar> Traits;
  enum { kInlineUnits = 8 }; /* 7 units and the terminator */

  void MakeEmpty() {
    size_ = 0;
    capacity_ = kInlineUnits - 1;
    storage_.buffer[0] = KivWChar();
  }
  bool IsInline() const { return capacity_ < kInlineUnits; }
  KivWChar *Units() { return IsInline() ? storage_.buffer : storage_.pointer; }
  const KivWChar *Units() const { return IsInline() ? storage_.buffer : storage_.pointer; }
  KivWString &SetSize(size_t size) {
    size_ = size;
    Units()[size] = KivWChar();
    return *this;
  }
  void FreeUnits() {
    if (!IsInline()) KivHostBlocks::Free(storage_.pointer, (capacity_ + 1) * sizeof(KivWChar));
  }
  size_t Grown(size_t requested) const {
    const size_t asked = requested | (kInlineUnits - 1);
    if (asked > max_size()) return max_size();
    if (capacity_ > max_size() - capacity_ / 2) return max_size();
    return asked > capacity_ + capacity_ / 2 ? asked : capacity_ + capacity_ / 2;
  }
  /* A new block of `capacity` units holding the first `kept` units and then
   * `count` units of `text`, which may lie in the old block. */
  KivWString &Reallocate(size_t capacity, size_t kept, const KivWChar *text, size_t count) {
    KivWChar *block = static_cast<KivWChar *>(KivHostBlocks::Allocate((capacity + 1) * sizeof(KivWChar)));
    Traits::copy(block, Units(), kept);
    if (text != 0) Traits::copy(block + kept, text, count);
    FreeUnits();
    storage_.pointer = block;
    capacity_ = capacity;
    return SetSize(kept + (text != 0 ? count : 0));
  }

  union {
    KivWChar buffer[kInlineUnits];
    KivWChar *pointer;
  } storage_;
  size_t size_;
  size_t capacity_;
};

inline bool operator==(const KivWString &a, const KivWString &b) { return a.compare(b) == 0; }
inline bool operator==(const KivWString &a, const KivWChar *b) { return a.compare(b) == 0; }
inline bool operator==(const KivWChar *a, const KivWString &b) { return b.compare(a) == 0; }
inline bool operator!=(const KivWString &a, const KivWString &b) { return a.compare(b) != 0; }
inline bool operator!=(const KivWString &a, const KivWChar *b) { return a.compare(b) != 0; }
inline bool operator!=(const KivWChar *a, const KivWString &b) { return b.compare(a) != 0; }
inline bool operator<(const KivWString &a, const KivWString &b) { return a.compare(b) < 0; }
inline KivWString operator+(KivWString a, const KivWString &b) { return std::move(a.append(b)); }
inline KivWString operator+(KivWString a, const KivWChar *b) { return std::move(a.append(b)); }
inline KivWString operator+(KivWString a, KivWChar b) { return std::move(a.append(1, b)); }
inline KivWString operator+(const KivWChar *a, const KivWString &b) {
  KivWString sum(a);
  sum.append(b);
  return sum;
}

/*
 * Base class of the object a host may attach to a DownloadFileInfo. The
 * record owns it and deletes it through the first entry of its virtual
 * function table, which is where Visual C++ puts a class's scalar deleting
 * destructor: KivScalarDeletingDestructor destroys the object and, when bit
 * 0 of `flags` is set, deletes it as the host's own delete would. Derived
 * classes keep it as it is (it is called through the table, also for
 * objects a Visual C++ host made). The library never creates one.
 */
class KivHostObject {
 public:
  virtual void __thiscall KivScalarDeletingDestructor(unsigned flags) {
    if (flags & 1) {
      delete this;
    } else {
      this->~KivHostObject();
    }
  }
  virtual ~KivHostObject() {}
};

inline void KivDeleteHostObject(KivHostObject *object) {
  if (object != 0) object->KivScalarDeletingDestructor(1);
}

/* Records come from the process heap, as a Visual C++ host's new takes them. */
struct KivListRecordBase {
  static void *operator new(size_t bytes) { return KivHostBlocks::New(bytes); }
  static void operator delete(void *block) { KivProcessHeap::Free(block); }
};

#else
/* Visual C++, and Linux: the compiler's own containers. */
typedef std::basic_string<KivWChar> KivWString;

/*
 * Base class of the object a host may attach to a DownloadFileInfo. The
 * record owns it and deletes it through this virtual destructor; the library
 * never creates one.
 */
class KivHostObject {
 public:
  virtual ~KivHostObject() {}
};

inline void KivDeleteHostObject(KivHostObject *object) { delete object; }

/* Records come from the host's own operator new. */
struct KivListRecordBase {};
#endif

/*
 * What is known of one downloaded file: embedded in every DownloadRecord,
 * and the record of the history list. Members not stored in a file are the
 * host's: the library gives them their creation values and nothing else.
 * Destroying the record deletes HostObject first, when it is not null.
 * Records move (the owned object goes with them) and do not copy.
 */
struct DownloadFileInfo : KivListRecordBase {
  KivHostObject *HostObject = nullptr; /* owned; not stored */
  uint64_t FileSize = 0;               /* "FileSize" (history list: "Filesize") */
  KivWString FilePath;                 /* "FilePath" */
  KivWString Key;                      /* the item element's name */
  KivWString HostString;               /* not stored */
  KivWString Crc32;                    /* "Crc32", verbatim */
  KivWString ImgUrl;                   /* "ImgUrl" */
  KivWString Url;                      /* "Url" */
  uint32_t DownloadedTime = 0;         /* "DownloadedTime" (history list only) */

  DownloadFileInfo() = default;
  DownloadFileInfo(const DownloadFileInfo &) = delete;
  DownloadFileInfo &operator=(const DownloadFileInfo &) = delete;
  DownloadFileInfo(DownloadFileInfo &&other) noexcept
      : HostObject(other.HostObject), FileSize(other.FileSize), FilePath(std::move(other.FilePath)),
        Key(std::move(other.Key)), HostString(std::move(other.HostString)), Crc32(std::move(other.Crc32)),
        ImgUrl(std::move(other.ImgUrl)), Url(std::move(other.Url)), DownloadedTime(other.DownloadedTime) {
    other.HostObject = nullptr;
  }
  DownloadFileInfo &operator=(DownloadFileInfo &&other) noexcept {
    if (this != &other) {
      KivDeleteHostObject(HostObject);
      HostObject = other.HostObject;
      other.HostObject = nullptr;
      FileSize = other.FileSize;
      FilePath = std::move(other.FilePath);
      Key = std::move(other.Key);
      HostString = std::move(other.HostString);
      Crc32 = std::move(other.Crc32);
      ImgUrl = std::move(other.ImgUrl);
      Url = std::move(other.Url);
      DownloadedTime = other.DownloadedTime;
    }
    return *this;
  }
  ~DownloadFileInfo() {
    KivDeleteHostObject(HostObject);
    HostObject = nullptr;
  }
};

/*
 * One download in the host's download list. The host words are the host's:
 * the library gives them their creation values when it makes a record and
 * never reads or writes them otherwise. Speeds and times are stored as the
 * numbers the host put there.
 */
struct DownloadRecord : KivListRecordBase {
  int32_t HostWord0 = 10;
  int32_t HostWord1 = -1;
  uint32_t HostWords2[5] = {0, 0, 0, 0, 0};
  float MaxDownloadSpeed = 0.0f;                   /* "MaxDownloadSpeed", "%.2f" */
  float MinDownloadSpeed = 3.402823466e38f;        /* "MinDownloadSpeed", "%.2f"; largest float */
  uint32_t HostWord7 = 0;
  int32_t SustainedTime = 0;                       /* "SustainedTime" */
  uint32_t StartTime = 0;                          /* "StartTime" */
  uint32_t HostWords10[2] = {0, 0};
  KivWString ImgFilePath;                          /* "ImgFilePath" */
  DownloadFileInfo FileInfo;
};

/*
 * Lists of record pointers, in list order. A list the host passes to save or
 * remove stays the host's: the library only reads it and its records, and
 * skips null pointers. A list that load returns, its array and every record
 * in it go back only through the matching release function.
 */
#if defined(_WIN32) && !defined(_MSC_VER)
typedef std::vector<DownloadRecord *, KivHostAllocator<DownloadRecord *> > DownloadRecordList;
typedef std::vector<DownloadFileInfo *, KivHostAllocator<DownloadFileInfo *> > DownloadFileInfoList;
#else
typedef std::vector<DownloadRecord *> DownloadRecordList;
typedef std::vector<DownloadFileInfo *> DownloadFileInfoList;
#endif

#if defined(_WIN32) && !defined(_WIN64) && !defined(KIV_LIST_RECORDS_DEBUG_LAYOUT)
static_assert(sizeof(KivWString) == 24 && alignof(KivWString) == 4,
              "KivWString: 24 bytes as Visual C++ 2012 to 2022 (Release) lay out std::wstring");
static_assert(offsetof(DownloadFileInfo, FileSize) == 8, "DownloadFileInfo layout");
static_assert(offsetof(DownloadFileInfo, FilePath) == 16, "DownloadFileInfo layout");
static_assert(offsetof(DownloadFileInfo, Key) == 40, "DownloadFileInfo layout");
static_assert(offsetof(DownloadFileInfo, Crc32) == 88, "DownloadFileInfo layout");
static_assert(offsetof(DownloadFileInfo, Url) == 136, "DownloadFileInfo layout");
static_assert(offsetof(DownloadFileInfo, DownloadedTime) == 160, "DownloadFileInfo layout");
static_assert(sizeof(DownloadFileInfo) == 168 && alignof(DownloadFileInfo) == 8, "DownloadFileInfo layout");
static_assert(offsetof(DownloadRecord, MaxDownloadSpeed) == 28, "DownloadRecord layout");
static_assert(offsetof(DownloadRecord, SustainedTime) == 40, "DownloadRecord layout");
static_assert(offsetof(DownloadRecord, StartTime) == 44, "DownloadRecord layout");
static_assert(offsetof(DownloadRecord, ImgFilePath) == 56, "DownloadRecord layout");
static_assert(offsetof(DownloadRecord, FileInfo) == 80, "DownloadRecord layout");
static_assert(sizeof(DownloadRecord) == 248, "DownloadRecord layout");
static_assert(sizeof(DownloadRecordList) == 12, "list layout: begin, end, capacity");
#endif

#if !defined(KIV_LIST_RECORDS_DEBUG_LAYOUT)
extern "C" {

/*
 * Adds the records of `list` to the download list in the file `path`. A
 * record whose Key has no item element yet gets a new one at the end of the
 * list ("Count" one higher) with the attributes "Crc32", "Url", "ImgUrl",
 * "FileSize", "FilePath", "ImgFilePath", "StartTime", "SustainedTime",
 * "MaxDownloadSpeed", "MinDownloadSpeed" in that order; a record whose Key is
 * stored refreshes only the last three of its first element. Speeds are
 * written with two decimals ("%.2f"). A missing, empty or unparsable file
 * gets a new document (an unparsable one is first kept as path + ".bad").
 * Returns 1 at once, touching nothing, when the list holds no pointers (even
 * with a null path). Returns 1 when the file was written. Returns 0, and
 * writes nothing, when the path is null, the file exists but cannot be read,
 * it parses without any element, a Key cannot be an XML element name (empty,
 * not starting with a letter, '_' or a non-ASCII character, or holding
 * anything but letters, digits, '_', '-', '.', ':' and non-ASCII
 * characters), the document would not parse back as written (TinyXML reads
 * a document declared UTF-8 by whole UTF-8 sequences but writes any bytes),
 * or the file (or its ".bad" copy) cannot be written.
 */
KIV_API int KIV_CALL KivUtilsSaveDownloadList(DownloadRecordList *list, const KivWChar *path);

/*
 * Reads every item element of the download list in the file `path`, in file
 * order, into a new list the caller frees with KivUtilsReleseDownloadList:
 * Key is the element's name; an absent attribute leaves the member at its
 * creation value. A missing, empty or unparsable file gives an empty list
 * and is not created. Returns null for a null path, a file that exists but
 * cannot be read, and a document without any element.
 */
KIV_API DownloadRecordList *KIV_CALL KivUtilsLoadDownloadList(const KivWChar *path);

/*
 * Deletes, for each record of `list`, the first item element named by its
 * Key from the download list in `path` ("Count" one lower per deleted
 * element; a Key not stored changes nothing) and writes the file back, with
 * "Count" rewritten even when nothing was deleted. Results and file effects
 * are those of KivUtilsSaveDownloadList; a missing file is created holding
 * an empty list with "Count" "0".
 */
KIV_API int KIV_CALL KivUtilsRemoveDownloadList(DownloadRecordList *list, const KivWChar *path);

/*
 * Frees a list returned by KivUtilsLoadDownloadList with whatever it holds
 * then: every record (a record's HostObject through its virtual destructor
 * first), the array and the list. Null does nothing.
 */
KIV_API void KIV_CALL KivUtilsReleseDownloadList(DownloadRecordList *list);

/*
 * The history list: as the download list, under "DownloadHistoryList". A
 * save adds an item element for each record whose Key is not stored yet
 * ("Count" one higher), with "Filesize", "FilePath", "DownloadedTime",
 * "Crc32", "Url", "ImgUrl" in that order, and leaves a stored element as it
 * is; the file is written either way. Load reads those attributes ("Filesize"
 * only: a "FileSize" attribute is not read). Results, file effects, the
 * refused keys and the ".bad" copy are those of the download list functions.
 */
KIV_API int KIV_CALL KivUtilsSaveGameHistoryList(DownloadFileInfoList *list, const KivWChar *path);
KIV_API DownloadFileInfoList *KIV_CALL KivUtilsLoadGameHistoryList(const KivWChar *path);
KIV_API int KIV_CALL KivUtilsRemoveGameHistoryList(DownloadFileInfoList *list, const KivWChar *path);
KIV_API void KIV_CALL KivUtilsReleseDownloadHistoryList(DownloadFileInfoList *list);

}  /* extern "C" */

#else
/*
 * A Visual C++ Debug build: its std::wstring and std::vector hold one more
 * pointer than the Release layout of the library's records, so its records
 * cannot cross. The list functions stand here as templates that refuse to
 * compile when a call needs them, with the one message below however many
 * are called; the records themselves, the C functions and the two counts
 * compile in every configuration.
 */
template <class T>
struct KivListRecordsHaveTheReleaseLayout {
  enum { value = sizeof(T) == 0 };
  static_assert(value,
                "KivUtils.h: the list functions exchange std::wstring and std::vector with KivUtils.dll in the "
                "layout of a Visual C++ Release build, and this is a Debug build (_ITERATOR_DEBUG_LEVEL is not 0): "
                "build this file in Release, or use the C functions only (the counts included)");
};
template <class T>
struct KivOneListCheck {
  typedef int type;
};
#define KIV_REFUSED_IN_DEBUG(T) (void)sizeof(KivListRecordsHaveTheReleaseLayout<typename KivOneListCheck<T>::type>)

template <class List>
int KivUtilsSaveDownloadList(List *, const KivWChar *) {
  KIV_REFUSED_IN_DEBUG(List);
  return 0;
}
template <class Char>
DownloadRecordList *KivUtilsLoadDownloadList(const Char *) {
  KIV_REFUSED_IN_DEBUG(Char);
  return nullptr;
}
template <class List>
int KivUtilsRemoveDownloadList(List *, const KivWChar *) {
  KIV_REFUSED_IN_DEBUG(List);
  return 0;
}
template <class List>
void KivUtilsReleseDownloadList(List *) {
  KIV_REFUSED_IN_DEBUG(List);
}
template <class List>
int KivUtilsSaveGameHistoryList(List *, const KivWChar *) {
  KIV_REFUSED_IN_DEBUG(List);
  return 0;
}
template <class Char>
DownloadFileInfoList *KivUtilsLoadGameHistoryList(const Char *) {
  KIV_REFUSED_IN_DEBUG(Char);
  return nullptr;
}
template <class List>
int KivUtilsRemoveGameHistoryList(List *, const KivWChar *) {
  KIV_REFUSED_IN_DEBUG(List);
  return 0;
}
template <class List>
void KivUtilsReleseDownloadHistoryList(List *) {
  KIV_REFUSED_IN_DEBUG(List);
}
#undef KIV_REFUSED_IN_DEBUG
#endif
#endif /* __cplusplus */

#endif /* KIVUTILS_H */
