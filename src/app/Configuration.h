/*
 * Typed descriptions of the settings file's keys, each carrying its section, key name and the
 * value used when the key is absent, plus a Configuration wrapper whose read and write overloads
 * choose the IniFile call by the key's type. The keys are constexpr globals pointing at string
 * literals. Reads always give a value, falling back to the key's default, while writes report
 * whether the file was written.
 */
#pragma once

#include "IniFile.h"

#include <QString>

namespace kalvuno {

// Typed keys of "Kalvuno.ini" with the values they read as when missing.
struct TextKey
{
    // Points at a UTF-16 literal with static lifetime; the key structs own no strings.
    const char16_t *section;
    const char16_t *key;
    const char16_t *defaultValue;
};
struct IntKey
{
    const char16_t *section;
    const char16_t *key;
    int defaultValue;
};
struct BoolKey
{
    const char16_t *section;
    const char16_t *key;
    bool defaultValue;
};

namespace keys {
inline constexpr const char16_t *kGeneral = u"General";
inline constexpr const char16_t *kWindow = u"Window";
inline constexpr const char16_t *kOnTimer = u"OnTimer0";
// A section with one entry per playlist entry rather than a single setting: EarlyStart looks up a
// downloaded copy here with the entry's section name as the key.
inline constexpr const char16_t *kDownloadedCopies = u"DownLoad";

// EarlyStart treats 0 as the program not yet set up and then does not start playing early.
inline constexpr IntKey Setup{kGeneral, u"Setup", 0};
inline constexpr TextKey Download{kGeneral, u"Download", u""};
inline constexpr TextKey DownloadWAV{kGeneral, u"DownloadWAV", u""};
inline constexpr TextKey DownloadMpeg{kGeneral, u"DownloadMpeg", u""};
inline constexpr TextKey DownloadMIDI{kGeneral, u"DownloadMIDI", u""};
inline constexpr BoolKey DL{kGeneral, u"DL", true};
inline constexpr BoolKey DownloadON{kGeneral, u"DownloadON", true};
inline constexpr BoolKey DownloadKalvunoOnly{kGeneral, u"DownloadKalvunoOnly", true};
inline constexpr BoolKey Browse{kGeneral, u"Browse", true};
inline constexpr TextKey DomainName{kGeneral, u"DomainName", u""};
inline constexpr TextKey PrivateAddress{kGeneral, u"PrivateAddress", u""};
inline constexpr IntKey VideoMode{kGeneral, u"VideoMode", 1};
inline constexpr IntKey RepeatMode{kGeneral, u"RepeatMode", 0};
// Percent, 0..100.
inline constexpr IntKey Volume{kGeneral, u"Volume", 100};
// A desktop notification when a new entry starts.
inline constexpr BoolKey Notify{kGeneral, u"Notify", false};
inline constexpr BoolKey OnTimer_ON{kGeneral, u"OnTimer_ON", false};
inline constexpr TextKey AccessID{kGeneral, u"AccessID", u""};

// The placement keys default to the window's current bounds, given at the read.
inline constexpr BoolKey StatusBar{kWindow, u"StatusBar", true};
// The one-argument read gives these 0 when absent; the two-argument overload supplies the real
// fallback.
inline constexpr IntKey Left{kWindow, u"Left", 0};
inline constexpr IntKey Top{kWindow, u"Top", 0};
inline constexpr IntKey Width{kWindow, u"Width", 0};
inline constexpr IntKey Height{kWindow, u"Height", 0};

inline constexpr TextKey OnTimerTime{kOnTimer, u"Time", u"00:00"};
inline constexpr IntKey OnTimerTarget{kOnTimer, u"Target", 2};
inline constexpr IntKey OnTimerFavoriteTarget{kOnTimer, u"FavoriteTarget", 0};
inline constexpr IntKey OnTimerPlaylistTarget{kOnTimer, u"PlaylistTarget", 0};
inline constexpr TextKey OnTimerFavorite{kOnTimer, u"Favorite", u""};
inline constexpr TextKey OnTimerPlaylist{kOnTimer, u"Playlist", u""};
inline constexpr BoolKey OnTimerUseOffTimer{kOnTimer, u"UseOffTimer", false};
inline constexpr IntKey OnTimerOffTimer{kOnTimer, u"OffTimer", 0};
inline constexpr BoolKey OnTimerPriority{kOnTimer, u"Priority", false};
} // namespace keys

// "Kalvuno.ini": the program's settings, written to disk as soon as they change.
class Configuration
{
public:
    // Configuration keeps no state beyond the IniFile it wraps.
    explicit Configuration(const QString &path) : m_file(path) {}

    IniFile &file() { return m_file; }
    const QString &path() const { return m_file.path(); }

    // The UTF-16 literal is turned into a QString on each call and passed as the fallback.
    QString read(const TextKey &k) const { return m_file.readString(k.section, k.key, QString::fromUtf16(k.defaultValue)); }
    int read(const IntKey &k) const { return m_file.readInteger(k.section, k.key, k.defaultValue); }
    // Lets a caller replace the key's built-in default, as the window placement keys need.
    int read(const IntKey &k, int defaultValue) const { return m_file.readInteger(k.section, k.key, defaultValue); }
    bool read(const BoolKey &k) const { return m_file.readBool(k.section, k.key, k.defaultValue); }

    // Each write returns false when the file could not be written.
    bool write(const TextKey &k, QStringView value) { return m_file.writeString(k.section, k.key, value); }
    bool write(const IntKey &k, int value) { return m_file.writeInteger(k.section, k.key, value); }
    bool write(const BoolKey &k, bool value) { return m_file.writeBool(k.section, k.key, value); }

private:
    IniFile m_file;
};

} // namespace kalvuno
