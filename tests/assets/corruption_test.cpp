// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Damaged copies of the embedded assets must fail cleanly: an AssetError that names the asset,
// never a crash, an exit or a half-decoded result.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "assets.h"

namespace assets = tastolix::assets;

namespace {

struct Damage {
  const char* what;
  std::function<void(QByteArray&)> apply;
};
void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.what;
}

void setLe32(QByteArray& d, qsizetype at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<char>(v >> (8 * i));
}

// Offset of the first byte after the SOS segment header, where the entropy data begins.
qsizetype scanStart(const QByteArray& d) {
  const qsizetype sos = d.indexOf("\xFF\xDA");
  return sos + 2 +
         ((static_cast<unsigned char>(d[sos + 2]) << 8) | static_cast<unsigned char>(d[sos + 3]));
}

const Damage kJpegDamage[] = {
    {"empty", [](QByteArray& d) { d.clear(); }},
    {"only the start marker", [](QByteArray& d) { d.truncate(2); }},
    {"cut in the header", [](QByteArray& d) { d.truncate(100); }},
    {"cut in half", [](QByteArray& d) { d.truncate(d.size() / 2); }},
    {"last bytes missing", [](QByteArray& d) { d.chop(40); }},
    {"no start marker", [](QByteArray& d) { d[1] = 0; }},
    {"frame header height zero",
     [](QByteArray& d) {
       const qsizetype sof = d.indexOf("\xFF\xC0");
       d[sof + 5] = 0;
       d[sof + 6] = 0;
     }},
    {"Huffman tables removed",
     [](QByteArray& d) {
       for (qsizetype at; (at = d.indexOf("\xFF\xC4")) >= 0;) {
         const int len =
             (static_cast<unsigned char>(d[at + 2]) << 8) | static_cast<unsigned char>(d[at + 3]);
         d.remove(at, 2 + len);
       }
     }},
    {"end marker in the middle of the scan",
     [](QByteArray& d) {
       const qsizetype mid = (scanStart(d) + d.size()) / 2;
       d[mid] = static_cast<char>(0xFF);
       d[mid + 1] = static_cast<char>(0xD9);
     }},
    {"run of marker bytes in the scan",
     [](QByteArray& d) {
       const qsizetype at = scanStart(d) + 50;
       for (int i = 0; i < 64; ++i) d[at + i] = static_cast<char>(0xFF);
     }},
};

class DamagedJpeg : public testing::TestWithParam<std::tuple<const char*, Damage>> {};

TEST_P(DamagedJpeg, ThrowsAssetErrorNamingThePicture) {
  const auto& [picture, damage] = GetParam();
  QByteArray data = assets::rawAsset(std::string(picture) + ".jpg");
  data.detach();
  damage.apply(data);
  try {
    const QImage image = assets::decodeJpeg(picture, data);
    ADD_FAILURE() << damage.what << ": decoded a " << image.width() << "x" << image.height()
                  << " picture";
  } catch (const assets::AssetError& e) {
    EXPECT_EQ(e.asset(), picture);
    EXPECT_NE(std::string(e.what()).find(picture), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, DamagedJpeg,
                         testing::Combine(testing::Values("Faceplate", "Help", "T5"),
                                          testing::ValuesIn(kJpegDamage)),
                         [](const auto& p) {
                           std::string name =
                               std::string(std::get<0>(p.param)) + "_" + std::get<1>(p.param).what;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(DamagedJpeg, UndamagedCopyStillDecodes) {
  // The damage cases above start from copies of these; this keeps them honest.
  for (const char* picture : {"Faceplate", "Help", "T5"}) {
    QByteArray data = assets::rawAsset(std::string(picture) + ".jpg");
    data.detach();
    EXPECT_FALSE(assets::decodeJpeg(picture, data).isNull()) << picture;
  }
}

// Offset of a chunk's header in a RIFF file.
qsizetype chunkAt(const QByteArray& d, const char* tag) {
  return d.indexOf(tag, 12);
}

const Damage kWaveDamage[] = {
    {"empty", [](QByteArray& d) { d.clear(); }},
    {"not RIFF", [](QByteArray& d) { d[0] = 'X'; }},
    {"not WAVE", [](QByteArray& d) { d[8] = 'X'; }},
    {"cut by one byte", [](QByteArray& d) { d.chop(1); }},
    {"cut in the data", [](QByteArray& d) { d.truncate(d.size() / 2); }},
    {"cut in the header", [](QByteArray& d) { d.truncate(30); }},
    {"data chunk longer than the file",
     [](QByteArray& d) { setLe32(d, chunkAt(d, "data") + 4, 1u << 30); }},
    {"no format block", [](QByteArray& d) { d[chunkAt(d, "fmt ")] = 'x'; }},
    {"no data block", [](QByteArray& d) { d[chunkAt(d, "data")] = 'x'; }},
    {"unknown format tag", [](QByteArray& d) { d[chunkAt(d, "fmt ") + 8] = 2; }},
    {"zero channels",
     [](QByteArray& d) {
       d[chunkAt(d, "fmt ") + 10] = 0;
       d[chunkAt(d, "fmt ") + 11] = 0;
     }},
};

// Damages a copy of sound n and expects the decoder to refuse it with an error that
// names the sound.
void expectDamagedSoundRefused(int n, const Damage& damage) {
  const std::string name = "sound" + std::to_string(n) + ".wav";
  QByteArray data = assets::rawAsset(name);
  data.detach();
  damage.apply(data);
  try {
    const assets::Pcm pcm = assets::decodeWave(name, data);
    ADD_FAILURE() << damage.what << ": decoded " << pcm.frames() << " samples";
  } catch (const assets::AssetError& e) {
    EXPECT_EQ(e.asset(), name);
    EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
  }
}

class DamagedWave : public testing::TestWithParam<std::tuple<int, Damage>> {};

TEST_P(DamagedWave, ThrowsAssetErrorNamingTheSound) {
  const auto& [n, damage] = GetParam();
  expectDamagedSoundRefused(n, damage);
}

INSTANTIATE_TEST_SUITE_P(Sounds, DamagedWave,
                         testing::Combine(testing::Values(1, 2, 3, 4),
                                          testing::ValuesIn(kWaveDamage)),
                         [](const auto& p) {
                           std::string name = "sound" + std::to_string(std::get<0>(p.param)) + "_" +
                                              std::get<1>(p.param).what;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// Damage that only MPEG sounds can have: the frame run itself.
const Damage kMpegDamage[] = {
    {"sync of the third frame broken", [](QByteArray& d) { d[70 + 522 + 523] = 0x12; }},
    {"frame header says Layer II", [](QByteArray& d) { d[70 + 1] = static_cast<char>(0xFD); }},
    {"frame header with a free bitrate",
     [](QByteArray& d) { d[70 + 2] = static_cast<char>(d[70 + 2] & 0x0F); }},
    {"ten bytes missing inside a frame",
     [](QByteArray& d) {
       d.remove(70 + 1000, 10);
       setLe32(d, 4, static_cast<std::uint32_t>(d.size() - 8));
       setLe32(d, 66, static_cast<std::uint32_t>(d.size() - 70 - (d.size() - 70) % 2));
     }},
    {"frames say 48000 Hz",
     [](QByteArray& d) {
       for (qsizetype at = 70; at + 4 < d.size();) {
         const int len = 522 + ((static_cast<unsigned char>(d[at + 2]) >> 1) & 1);
         d[at + 2] = static_cast<char>(d[at + 2] | 0x04);
         at += len;
       }
     }},
};

class DamagedMpegWave : public testing::TestWithParam<std::tuple<int, Damage>> {};

TEST_P(DamagedMpegWave, ThrowsAssetErrorNamingTheSound) {
  const auto& [n, damage] = GetParam();
  expectDamagedSoundRefused(n, damage);
}

INSTANTIATE_TEST_SUITE_P(Sounds, DamagedMpegWave,
                         testing::Combine(testing::Values(1, 2), testing::ValuesIn(kMpegDamage)),
                         [](const auto& p) {
                           std::string name = "sound" + std::to_string(std::get<0>(p.param)) + "_" +
                                              std::get<1>(p.param).what;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(UnknownAssets, NamesAndNumbersOutsideTheCatalogueThrow) {
  EXPECT_THROW(assets::decodePicture("T10"), assets::AssetError);
  EXPECT_THROW(assets::decodePicture(""), assets::AssetError);
  EXPECT_THROW(assets::decodeSound(0), assets::AssetError);
  EXPECT_THROW(assets::decodeSound(5), assets::AssetError);
  EXPECT_THROW(assets::rawAsset("sound5.wav"), assets::AssetError);
  try {
    assets::decodePicture("Frontplate");
    ADD_FAILURE() << "no error";
  } catch (const assets::AssetError& e) {
    EXPECT_EQ(e.asset(), "Frontplate");
  }
}

}  // namespace
