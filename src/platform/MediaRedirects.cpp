#include "MediaRedirects.h"

#ifdef KTV_HAVE_GSTREAMER
// GLib's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gst/gst.h>
#pragma pop_macro("signals")

#include "SystemLog.h"

namespace {
// The bin Qt 6.4's GStreamer backend opens a movie's URL with.
constexpr const char *kBin = "uridecodebin";

void warn(const QString &text)
{
    SystemLog::write(SystemLog::Level::Warning,
                     QStringLiteral("The video streams may follow redirects: %1").arg(text));
}

// Runs for every source a bin of that type sets up, in whatever thread the
// bin does it in, before the source connects.
gboolean refuseRedirects(GSignalInvocationHint *, guint count, const GValue *values, gpointer)
{
    if (count < 2 || !G_VALUE_HOLDS_OBJECT(&values[1]))
        return TRUE;
    auto *source = static_cast<GObject *>(g_value_get_object(&values[1]));
    if (!source)
        return TRUE;
    GParamSpec *property = g_object_class_find_property(G_OBJECT_GET_CLASS(source), "automatic-redirect");
    if (property && property->value_type == G_TYPE_BOOLEAN && (property->flags & G_PARAM_WRITABLE))
        g_object_set(source, "automatic-redirect", FALSE, nullptr);
    return TRUE; // stays installed
}

void hookSourceSetup()
{
    GError *error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        warn(QStringLiteral("GStreamer does not start (%1)")
                 .arg(QString::fromUtf8(error ? error->message : "no reason given")));
        g_clear_error(&error);
        return;
    }
    // The signal exists once the bin's class is made: its type is registered
    // when its factory's plugin loads, and the class is kept for the process.
    GstElementFactory *factory = gst_element_factory_find(kBin);
    GstPluginFeature *loaded = factory ? gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory)) : nullptr;
    const GType type = loaded ? gst_element_factory_get_element_type(GST_ELEMENT_FACTORY(loaded)) : G_TYPE_INVALID;
    if (loaded)
        gst_object_unref(loaded);
    if (factory)
        gst_object_unref(factory);
    if (type != G_TYPE_INVALID)
        g_type_class_ref(type);
    const guint signal = type != G_TYPE_INVALID ? g_signal_lookup("source-setup", type) : 0;
    if (!signal) {
        warn(QStringLiteral("GStreamer has no %1 with a source-setup signal").arg(QLatin1String(kBin)));
        return;
    }
    g_signal_add_emission_hook(signal, 0, refuseRedirects, nullptr, nullptr);
}
} // namespace

void MediaRedirects::refuse()
{
    static const bool hooked = [] {
        hookSourceSetup();
        return true;
    }();
    (void)hooked;
}

#else

void MediaRedirects::refuse() {}

#endif
