// Both programs' files as Windows shows them: icon and version; and the
// bill pictures the launcher carries.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/test_world.h"

namespace {

struct Program {
  const char* path;
  const char* name;
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class ResourcesWin : public testing::TestWithParam<Program> {};

std::string VersionString(const std::vector<char>& info, const char* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueA(info.data(), path.c_str(), &value, &length) || length == 0) return "";
  return std::string(static_cast<const char*>(value));
}

TEST_P(ResourcesWin, CarriesItsIconAndVersion) {
  const std::string kRenderer = nvtest::NativePath(GetParam().path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(kRenderer.c_str(), &ignored);
  ASSERT_GT(size, 0u) << kRenderer;
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(kRenderer.c_str(), 0, size, info.data()));
  EXPECT_EQ(VersionString(info, "OriginalFilename"), GetParam().name);
  EXPECT_EQ(VersionString(info, "FileVersion"), NV_VERSION);
  EXPECT_EQ(VersionString(info, "ProductName"), "Nivorelle");

  // The icon, with the small and the large sizes Explorer asks for.
  HICON small = nullptr, large = nullptr;
  ASSERT_EQ(ExtractIconExA(kRenderer.c_str(), 0, &large, &small, 1), 2u);
  for (HICON icon : {small, large}) {
    ICONINFO parts{};
    ASSERT_TRUE(GetIconInfo(icon, &parts));
    BITMAP colour{};
    ASSERT_TRUE(GetObjectA(parts.hbmColor, sizeof colour, &colour));
    EXPECT_EQ(colour.bmWidth, GetSystemMetrics(icon == small ? SM_CXSMICON : SM_CXICON));
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    DestroyIcon(icon);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ResourcesWin,
                         testing::Values(Program{NV_RENDERER, "Nivorelle.dll"},
                                         Program{NV_LAUNCHER, "Nivorelle.scr"}),
                         [](const testing::TestParamInfo<Program>& info) {
                           return info.index == 0 ? std::string("Renderer")
                                                  : std::string("Launcher");
                         });

TEST(ResourcesWin, TheLauncherCarriesTheBillPicturesAsBitmaps) {
  HMODULE launcher = LoadLibraryExA(nvtest::NativePath(NV_LAUNCHER).c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(launcher, nullptr);
  const struct {
    int id, width, height;
  } pictures[] = {{101, 256, 256}, {102, 256, 256}, {103, 152, 112}};
  for (const auto& p : pictures) {
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(launcher, MAKEINTRESOURCEA(p.id), IMAGE_BITMAP,
                                                     0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr) << p.id;
    BITMAP info{};
    ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, p.width) << p.id;
    EXPECT_EQ(info.bmHeight, p.height) << p.id;
    EXPECT_EQ(info.bmBitsPixel, 24) << p.id;
    DeleteObject(bitmap);
  }
  FreeLibrary(launcher);
}

}  // namespace
