/*
 * Builds the demo catalog: a fixed table of entries becomes real media files on disk and Song
 * records for the store. createDemoCatalog creates mediaDir, then has several threads make every
 * entry's file, each thread claiming the next index from a shared atomic counter. Only when every
 * file exists does it insert the songs from demoSongs. makeMedia first renders a WAV, then
 * converts it into the entry's own kind and deletes the intermediate WAV. File names come from
 * mediaFileOf, which demoSongs also uses, so each song's media path matches the file made.
 */
#include "DemoCatalog.h"

#include "DemoMedia.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <filesystem>
#include <map>
#include <random>
#include <unordered_set>

namespace kalvuno::server {

namespace {

// The kind of file made for an entry; extensionOf gives its extension.
enum class Make { Mp3, Wav, Mid, Mpg, Avi };

// One row of the demo table; demoSongs gives web rows no ID.
struct Entry
{
    const char *title;
    const char *artist;
    const char *genre;
    Make make;
    bool web = false; // found on the web rather than in the library
};

// Every kind, mp3 the most often, and an MP3 in every genre the README
// suggests for the search bar (which finds MP3s only).
const Entry kEntries[] = {
    {"夜明けの歌", "山田花子", "ポップス", Make::Mp3},
    {"Blue Train", "The Night Owls", "Jazz", Make::Wav},
    {"さくら通り", "桜井カルテット", "フォーク", Make::Mid},
    {"海へ", "みなと", "アンビエント", Make::Mp3},
    {"Morning Coffee", "Emi Sato", "Bossa nova", Make::Mpg},
    {"雨の日のワルツ", "山田花子", "クラシック", Make::Avi},
    {"Neon City", "Tokyo Drive", "Techno", Make::Mp3},
    {"ふるさとの風", "北野太郎", "民謡", Make::Mp3},
    {"Sunday Samba", "Rio Kawai", "Samba", Make::Wav},
    {"星空メモリー", "ほしぞら楽団", "ポップス", Make::Mid},
    {"Route 246", "The Night Owls", "Rock", Make::Mp3},
    {"木漏れ日", "森のこびと", "アンビエント", Make::Mpg},
    {"Lemon Drop", "Emi Sato", "Pop", Make::Avi},
    {"月光の小径", "北野太郎", "クラシック", Make::Mp3},
    {"Dance Dance", "Tokyo Drive", "Dance", Make::Mp3},
    {"春の訪れ", "桜井カルテット", "フォーク", Make::Wav},
    {"Harbor Lights", "みなと", "World", Make::Mid},
    {"ねこの散歩", "森のこびと", "童謡", Make::Mp3},
    {"Midnight Blues", "Blue Note Trio", "Blues", Make::Mpg},
    {"朝焼けマーチ", "ほしぞら楽団", "吹奏楽", Make::Avi},
    {"Paper Plane", "Rio Kawai", "Pop", Make::Mp3},
    {"雪の降る街", "山田花子", "バラード", Make::Mp3},
    {"Groove Machine", "Tokyo Drive", "Club", Make::Wav},
    {"川のほとり", "北野太郎", "フォーク", Make::Mid},
    {"Island Breeze", "みなと", "Reggae", Make::Mp3},
    {"夏祭り", "桜井カルテット", "民謡", Make::Mpg},
    {"Starlight", "Blue Note Trio", "Jazz", Make::Avi},
    {"時計台", "ほしぞら楽団", "クラシック", Make::Mp3},
    {"Hello Again", "Emi Sato", "Pop", Make::Mp3},
    {"風の通り道", "森のこびと", "アンビエント", Make::Wav},
    {"Metro Line", "The Night Owls", "Rock", Make::Mid},
    {"花火", "山田花子", "ポップス", Make::Mp3},
    {"Sky High", "Rio Kawai", "Dance", Make::Mpg},
    {"秋桜", "桜井カルテット", "フォーク", Make::Avi},
    {"Deep Sea", "みなと", "Ambient", Make::Mp3},
    {"Orange Sunset", "Blue Note Trio", "Fusion", Make::Mp3},
    {"子守歌", "北野太郎", "童謡", Make::Wav},
    {"Rainy Monday", "The Night Owls", "Blues", Make::Mid},
    {"虹のむこう", "ほしぞら楽団", "ポップス", Make::Mp3},
    {"Twilight Express", "Tokyo Drive", "Techno", Make::Mpg},
    {"遠い日の約束", "森のこびと", "バラード", Make::Avi},
    {"Coffee Break", "Emi Sato", "Bossa nova", Make::Mp3},
    {"Smoky Room", "Blue Note Trio", "Jazz", Make::Mp3},
    {"野の花", "桜井カルテット", "フォーク", Make::Mp3},
    {"Web Radio Hit", "Net Singer", "Pop", Make::Mp3, true},
    {"ネットの歌姫", "うたひめ", "ポップス", Make::Mp3, true},
    {"Stream Jam", "Online Band", "Rock", Make::Mp3, true},
    {"電脳ワルツ", "うたひめ", "クラシック", Make::Mp3, true},
};

// The extension makeMedia writes and mediaFileOf names; the return after the switch only covers a
// value outside the enum.
const char *extensionOf(Make m)
{
    switch (m) {
    case Make::Mp3:
        return ".mp3";
    case Make::Wav:
        return ".wav";
    case Make::Mid:
        return ".mid";
    case Make::Mpg:
        return ".mpg";
    case Make::Avi:
        return ".avi";
    }
    return ".mp3";
}

// Names entry i by its one-based position padded to two digits: i = 2, a Mid entry, gives
// demo-03.mid.
std::string mediaFileOf(size_t i)
{
    char base[32];
    std::snprintf(base, sizeof base, "demo-%02zu", i + 1);
    return base + std::string(extensionOf(kEntries[i].make));
}

// Makes the media file of entry i; false when it could not.
bool makeMedia(size_t i, const std::string &mediaDir)
{
    const Make make = kEntries[i].make;
    // Lengths cycle over 6000 to 9000 ms: i = 5 gives 7000. The seed depends only on i, so each
    // run makes the same tune for an entry.
    const int lengthMs = 6000 + int(i % 4) * 1000;
    const Tune tune = makeTune(uint32_t(i * 7919 + 17), lengthMs);
    const std::string file = mediaFileOf(i);
    const std::string path = mediaDir + "/" + file;
    // A WAV entry writes straight to its final path; any other kind writes a sibling temporary,
    // e.g. demo-01.mp3 next to demo-01.tmp.wav.
    const std::string wav = make == Make::Wav ? path : path.substr(0, path.rfind('.')) + ".tmp.wav";
    bool made = writeWav(wav, tune);
    switch (make) {
    case Make::Wav:
        break;
    case Make::Mid:
        // MIDI is written from the tune itself, so its result replaces the WAV's.
        made = writeMidi(path, tune);
        break;
    case Make::Mp3:
        // The converters read the WAV, so a failed WAV fails the entry.
        made = made && writeMp3(path, wav);
        break;
    case Make::Mpg:
        made = made && writeMpeg(path, wav, int(i), tune.totalMs());
        break;
    case Make::Avi:
        made = made && writeAvi(path, wav, int(i % 20), tune.totalMs());
        break;
    }
    // Removal errors land in ec and are ignored; a WAV entry keeps its file, since there the WAV
    // is the result.
    std::error_code ec;
    if (make != Make::Wav)
        std::filesystem::remove(wav, ec);
    return made;
}

} // namespace

std::vector<Song> demoSongs(int32_t today)
{
    // Seeded from random_device, so IDs and plays differ on every call.
    std::mt19937_64 rng(std::random_device{}());
    std::unordered_set<std::string> prefixes;
    std::map<std::string, size_t> artistNumbers;
    const int64_t now
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const int32_t week = weekOfDay(today);
    const size_t count = std::size(kEntries);
    std::vector<Song> songs;
    for (size_t i = 0; i < count; ++i) {
        const Entry &e = kEntries[i];
        Song s;
        s.title = e.title;
        s.artist = e.artist;
        s.genre = e.genre;
        s.media = kOwnMediaPath + mediaFileOf(i);
        s.kind = kindOfLocation(s.media);
        s.web = e.web;
        // Each artist's page of this service, kept as a path like the media:
        // answers complete it with the host the listener reached us by.
        const size_t artist = artistNumbers.try_emplace(s.artist, artistNumbers.size() + 1).first->second;
        s.home = kArtistPagePath + std::to_string(artist);
        if (!s.web) {
            // Sixteen hex digits from 64 random bits, lowest nibble first, redrawn until their
            // first eight characters differ from every earlier ID's prefix.
            do {
                s.id.clear();
                uint64_t bits = rng();
                for (int d = 0; d < 16; ++d, bits >>= 4)
                    s.id += "0123456789abcdef"[bits & 15];
            } while (!prefixes.insert(s.id.substr(0, 8)).second);
        }
        // Songs are added half a day apart, oldest first: with 48 entries, entry 0 is 24 days old
        // and the last is half a day old.
        s.added = now - int64_t(count - i) * 86400 / 2;
        // Plays over the last six weeks, more for some songs than others.
        for (int w = 0; w < 6; ++w) {
            // Plays fall in [0, bound), with bound = 3 + (i*5+w)%11, from 3 to 13; i = 0, w = 0
            // allows at most 2. Weeks with no plays store nothing.
            const int64_t plays = int64_t(rng() % (3 + (i * 5 + size_t(w)) % 11));
            if (plays > 0) {
                s.weeklyPlays[week - w] = plays;
                s.plays += plays;
            }
        }
        songs.push_back(std::move(s));
    }
    return songs;
}

bool createDemoCatalog(SongWriter &store, const std::string &mediaDir, int32_t today, std::string &error,
                       const DemoProgress &progress)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(mediaDir, ec);
    if (ec) {
        error = "cannot create " + mediaDir + ": " + ec.message();
        return false;
    }
    // The media first, a few at a time: the video encoders take a while.
    const size_t count = std::size(kEntries);
    // char rather than bool, so each thread writes its own byte; vector<bool> packs bits that
    // share storage.
    std::vector<char> made(count, 0);
    std::atomic<size_t> next{0};
    std::mutex progressLock;
    size_t done = 0;
    const auto worker = [&] {
        // Each index is claimed by one thread only, through the atomic post-increment.
        for (size_t i = next++; i < count; i = next++) {
            made[i] = makeMedia(i, mediaDir);
            if (progress) {
                // The lock keeps progress calls one at a time, so done rises by exactly one per
                // call.
                const std::lock_guard<std::mutex> lock(progressLock);
                progress(++done, count);
            }
        }
    };
    std::vector<std::thread> workers;
    // At least two threads, even when hardware_concurrency reports 0 or 1.
    for (unsigned t = 0; t < std::max(2u, std::thread::hardware_concurrency()); ++t)
        workers.emplace_back(worker);
    for (std::thread &t : workers)
        t.join();
    // One missing file fails the whole catalog before anything is stored.
    if (std::find(made.begin(), made.end(), 0) != made.end()) {
        error = "cannot make the demo media in " + mediaDir + " (are the GStreamer tools and plugins installed?)";
        return false;
    }
    // Songs are stored only after all their media exist, so no stored song points at an absent
    // file.
    if (!store.insertSongs(demoSongs(today))) {
        error = "cannot store the demo catalog";
        return false;
    }
    return true;
}

} // namespace kalvuno::server
