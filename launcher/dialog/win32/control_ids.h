#pragma once
// Control numbers of the settings dialog on Win32 (GetDlgCtrlID), so that
// another process can find each control; each one's form name (its object
// name on Qt) follows it. None is IDOK or IDCANCEL: the dialog has no
// default button.
namespace nv::launcher::win32dlg {

enum ControlId : int {
  kMusicMark0 = 100,      // Img_BGM(0) to (2): 100 to 102
  kMusicCaption0 = 110,   // lbl_BGM(0) to (2): 110 to 112
  kMusicFrame = 120,      // Frame3
  kCountFrame = 121,      // Frame2
  kRepeatTrackBox = 122,  // BGM_Repeat
  kRepeatCaption = 123,   // lbl(14)
  kFileButton = 124,      // Cmd_File
  kCountBar = 125,        // HS_Num
  kCountLabel = 126,      // lbl_Num
  kCountMeaning = 127,    // Label1
  kFileNameLabel = 128,   // lbl_Fname
  kOkButton = 129,        // Cmd_Set
  kCancelButton = 130,    // Cmd_Can
  kBannerBox0 = 140,      // Pic_m(0), Pic_m(1): 140, 141
  kCreditLine = 150,      // lbl(7)
};

}  // namespace nv::launcher::win32dlg
