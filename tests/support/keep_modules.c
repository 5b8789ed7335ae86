/* Preloaded into every process of the sanitizer run: libraries stay loaded
   until exit, so a leak report at exit can still name the library that
   allocated (an unloaded GL driver would show as "<unknown module>"). */
int dlclose(void *handle) {
  (void)handle;
  return 0;
}
