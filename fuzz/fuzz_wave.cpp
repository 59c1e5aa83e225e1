// Fuzzes the wave reader over bytes in memory. Checked on every input: the image holds
// exactly the bytes before the samples and the samples, every sample the reader offers
// lies inside them, a channel conversion makes no more frames than the data holds, and
// reading only the headers gives the same playing time.
#include "base/sound/uWave.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  TWave Wave;
  Wave.ReadFromMemory(Bytes, QStringLiteral("fuzz.wav"));
  const int64_t Image = Wave.Image().size();
  if (Image != 0 && Image != int64_t(Wave.PreDataSize()) + Wave.DataBytes()) abort();
  if (Image > 2 * int64_t(Size) + 44) abort();

  const uint16_t Channels = Wave.Format().Channels;
  int64_t Sum = 0;
  for (uint32_t I = 0; I < 64; ++I) Sum += Wave.Sample(I, uint16_t(I % (Channels + 1u)));
  Sum += Wave.Sample(Wave.SampleCount() - 1, 0);
  Sum += Wave.Sample(0xFFFFFFFF, 0xFFFF);

  for (const uint16_t To : {uint16_t(1), uint16_t(2)}) {
    const auto Converted = Wave.ConvertChannels(To, 65536, 32768);
    if (Converted->SampleCount() > 0) {
      const int64_t FrameBytes = int64_t(Channels) * (Wave.Format().BitsPerSample / 8);
      if (FrameBytes <= 0 || int64_t(Converted->SampleCount()) > Wave.DataBytes() / FrameBytes) abort();
      Sum += Converted->Sample(Converted->SampleCount() - 1, To - 1);
    }
  }

  TWave Headers;
  Headers.WithoutData = true;
  Headers.ReadFromMemory(Bytes, QStringLiteral("fuzz.wav"));
  if (!Headers.Image().isEmpty()) abort();
  // Decoding A-law and µ-law changes the format but not the frames.
  if (Headers.Length() != Wave.Length()) abort();
  return Sum == 0x7FFFFFFFFFFFFFFF;
}
