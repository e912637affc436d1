// Loading an image (logo) into the device's flash memory.
#include <algorithm>

#include "driver/command_support.h"
#include "driver/orvek_driver.h"

namespace ts::driver {

// The image goes to the device in blocks of at most 512 bytes, each written hex-encoded with
// MODE='1', and then a single MODE='3' command commits it. For example, 1300 bytes go as blocks of
// 512, 512 and 276.
Error OrvekDriver::UploadImage(int64_t image, const Bytes& data) {
    constexpr size_t kBlockSize = 512;
    if (data.empty()) return Error("файл изображения пуст");
    // The device numbers image slots from 100.
    const std::string slot = dec(image + 100);
    for (size_t offset = 0; offset < data.size(); offset += kBlockSize) {
        const size_t length = std::min(kBlockSize, data.size() - offset);
        // The progress counts the bytes sent once this block is through: 512/1300, then 1024/1300,
        // then 1300/1300.
        log("Загрузка пакета: " + dec(offset + length) + "/" + dec(data.size()) + " байт...");
        const Bytes block(data.begin() + static_cast<std::ptrdiff_t>(offset),
                          data.begin() + static_cast<std::ptrdiff_t>(offset + length));
        Error err = sendOnly(*this, formatArgs("<FLASH MODE='1' LENGTH='%d' OFFSET='%d'>%s</FLASH>",
                                                {dec(length), slot, toHexLower(block)}));
        // The first refused block ends the upload, so the commit below is never sent after a
        // partial write.
        if (err) return Error::wrap("ошибка записи блока (смещение " + dec(offset) + ")", err);
    }
    // Reached only after every block has been accepted.
    return withContext("ошибка фиксации изображения",
                       sendOnly(*this, "<FLASH MODE='3' LENGTH='0' OFFSET='0'/>"));
}

}  // namespace ts::driver
