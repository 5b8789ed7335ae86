// The renderer's file as Windows shows it: its icon and its version.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/test_world.h"

namespace {

const std::string kRenderer = nvtest::NativePath(NV_RENDERER);

std::string VersionString(const std::vector<char>& info, const char* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueA(info.data(), path.c_str(), &value, &length) || length == 0) return "";
  return std::string(static_cast<const char*>(value));
}

TEST(ResourcesWin, TheRendererCarriesItsIconAndVersion) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(kRenderer.c_str(), &ignored);
  ASSERT_GT(size, 0u) << kRenderer;
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(kRenderer.c_str(), 0, size, info.data()));
  EXPECT_EQ(VersionString(info, "OriginalFilename"), "Nivorelle.dll");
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

}  // namespace
