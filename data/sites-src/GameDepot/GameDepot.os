Windows
win
Mac
mac
