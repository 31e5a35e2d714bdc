// SPDX-License-Identifier: Zlib
// The browser host's JavaScript side (linked with --js-library).
mergeInto(LibraryManager.library, {
  // The program sleeps until the page's input arrives (Module.wakeHost,
  // called by the host's event callbacks and by the page) or ms pass; the
  // browser runs meanwhile. The runtime is kept alive while the program
  // sleeps, so that only the program's own end ends it; the wake-up runs as
  // a callback of the program (callUserCallback), which ends the runtime
  // when the program has returned from main meanwhile.
  morvit_wait_for_input__deps: ['$runtimeKeepalivePush', '$runtimeKeepalivePop', '$callUserCallback'],
  morvit_wait_for_input: function (ms) {
    Asyncify.handleSleep(function (wakeUp) {
      runtimeKeepalivePush();
      var timer = 0;
      var wake = function () {
        if (!Module['wakeHost']) return;
        Module['wakeHost'] = null;
        clearTimeout(timer);
        runtimeKeepalivePop();
        callUserCallback(wakeUp);
      };
      timer = setTimeout(wake, ms);
      Module['wakeHost'] = function () { setTimeout(wake, 0); };
    });
  },
});
