#include "smskit/xsms/mime_directory.h"

namespace smskit {

TSMMIMEDirectory::TSMMIMEDirectory() { Records.Add("VERSION=2.1"); }

}  // namespace smskit
