#pragma once
// Control numbers of Tavorine_P on Win32 (GetDlgCtrlID), by form name, so
// that another process can find each control. None is IDOK or IDCANCEL:
// the dialog has no default button.
namespace nv::launcher::win32dlg {

enum ControlId : int {
  kImgBgm0 = 100,  // Img_BGM(0) to (2): 100 to 102
  kLblBgm0 = 110,  // lbl_BGM(0) to (2): 110 to 112
  kFrame3 = 120,
  kFrame2 = 121,
  kBgmRepeat = 122,
  kLbl14 = 123,
  kCmdFile = 124,
  kHsNum = 125,
  kLblNum = 126,
  kLabel1 = 127,
  kLblFname = 128,
  kCmdSet = 129,
  kCmdCan = 130,
  kPicM0 = 140,  // Pic_m(0), Pic_m(1): 140, 141
  kLbl7 = 150,
};

}  // namespace nv::launcher::win32dlg
