/* Preloaded into the sanitizer run's tests that show Chromium in an X11 window
 * (see tools/sanitize.sh): libraries stay loaded until the process ends.
 *
 * There Qt's xcb GLX integration loads Mesa's software driver, Chromium's
 * in-process GPU thread allocates through it, and closing the display unloads
 * the driver before LeakSanitizer's scan at exit: the pointers its globals
 * held are gone, so its blocks read as leaks "in <unknown module>", which no
 * suppression can name (the module is gone too). With the driver kept, the
 * same runs report nothing. */
int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
