#include "game/picture_stage.h"

#include <utility>

#include "base/screen.h"
#include "game/mosaic.h"
#include "game/picture_import.h"
#include "game/picture_store.h"
#include "platform/photo.h"
#include "platform/web.h"
#include "stage/replay.h"

namespace tessarine {

std::optional<Result<PictureStage>> PictureStagePreparation::Step() {
  switch (step_++) {
    case 0: {
      auto bytes = platform::ReadPhotoFile(path_);
      platform::ForgetPageFile(path_);  // the page's copy of a dropped file is read once
      if (!bytes) return Result<PictureStage>(bytes.error());
      bytes_ = std::move(bytes).value();
      return std::nullopt;
    }
    case 1: {
      auto decoded = platform::DecodePhoto(bytes_, kScreenWidth, kScreenHeight);
      if (!decoded) return Result<PictureStage>(decoded.error());
      stage_.fileHash = HashBytes(bytes_.data(), bytes_.size());
      bytes_ = {};  // the file's bytes are no longer needed
      decoded_ = std::move(decoded).value();
      return std::nullopt;
    }
    case 2:
      stage_.background = platform::CoverScale(decoded_, kScreenWidth, kScreenHeight);
      decoded_ = {};
      return std::nullopt;
    case 3:
      // Named among the kept pictures: `storedHash` when it is one of them, else a new file's, kept for
      // next time (where there are no threads, written now).
      stage_.hash = storedHash_;
      if (storedHash_.empty()) {
        stage_.hash = PictureHash(stage_.background);
        imports_.Keep(stage_.background, path_);
      }
      return std::nullopt;
    default:
      stage_.foreground = MakeMosaic(stage_.background);
      return Result<PictureStage>(std::move(stage_));
  }
}

Result<PictureStage> PreparePictureStage(PictureImports& imports, const std::string& path, const std::string& storedHash) {
  PictureStagePreparation preparation(imports, path, storedHash);
  for (;;) {
    if (auto done = preparation.Step()) return std::move(*done);
  }
}

}  // namespace tessarine
