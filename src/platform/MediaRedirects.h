#pragma once

// The video streams follow no redirect. On Linux Qt Multimedia opens a URL
// through GStreamer's uridecodebin, whose HTTP source (souphttpsrc) would
// follow a redirect itself, to plain http and to other hosts too. refuse()
// hooks the bin's source-setup signal for the whole process: every source it
// makes has its automatic-redirect property turned off before it connects,
// so a redirect fails the stream as any other error does. It acts once per
// process, before the first player; later calls do nothing. Where the hook
// cannot be set (GStreamer does not start, the bin is not there) it logs one
// line and the streams go on as the backend has them. On Windows (Media
// Foundation) it does nothing.
namespace MediaRedirects {
void refuse();
} // namespace MediaRedirects
