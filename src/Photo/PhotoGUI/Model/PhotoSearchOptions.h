#pragma once
// The photo browser's file masks: the search options of the kind "PHOTO"
// with the photo and video extensions as their default. The user's own list
// (the value "Files" under Software\Arvelon\KivPlayer\Photo) replaces the
// default when it holds an entry; either way the list is written as the
// search settings' "Masks" when the options are made.

#include "MediaLibrary/KivSearchOptions.h"

// The default masks as one comma text, each extension quoted, in this order.
constexpr const char* PhotoDefaultMasks =
    "\".bmp\", \".jpg\", \".jpeg\", \".avi\", \".mov\", \".mpeg\", \".asf\", \".wmv\", \".png\", \".gif\", "
    "\".mkv\", \".rmvb\", \".mp4\", \".flv\"";
// The registry sub-key under Software\Arvelon\KivPlayer of the user's list.
constexpr const char* PhotoOptionsSubKey = "Photo";

class TPhotoSearchOptions : public TKivSearchOptionsEx {
public:
    TPhotoSearchOptions() : TKivSearchOptionsEx(PhotoOptionsSubKey, PhotoDefaultMasks) {}
};
