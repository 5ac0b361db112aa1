#pragma once
// Style sheets and style attributes of a message, made safe to print: nothing in
// them may fetch from outside the message. "@import" rules go; a url() keeps its
// place only for a picture the message carries ("cid:" or "data:image/"), which
// `picture` turns into the page's own address, and becomes "none" otherwise.
// Functions that fetch or run (image-set(), expression(), ...) and every function
// not known to be harmless become "none" as well. Escapes are read as the browser
// reads them, so "u\72l(" is a url(); "<" is written as an escape, so the text can
// never end the <style> element it stands in.
#include <QString>
#include <functional>
#include <optional>

namespace pendrel::printout {

// The page address of the picture at a "cid:" or "data:image/" address; nothing
// when it is not shown.
using PictureAddress = std::function<std::optional<QString>(const QString& address)>;

QString cleanCss(const QString& css, const PictureAddress& picture);

} // namespace pendrel::printout
