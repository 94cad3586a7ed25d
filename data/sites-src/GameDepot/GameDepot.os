Windows 95 98 ME 2000 XP 9x
win
Mac Mac_OS MacOSX
mac
Linux Unix
linux
