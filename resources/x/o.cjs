/*
 * Pendrel's skin: a Qt style sheet, read from x/o.cjs in the program folder
 * and applied to the main window. A light, calm look; the blue matches the
 * application icon and the splash picture.
 */

#Form1, QDialog {
    background-color: #f3f6fa;
}

QWidget {
    color: #1f2d3d;
    selection-background-color: #3f7fcf;
    selection-color: #ffffff;
}

QLabel {
    background: transparent;
}

/* Framed groups with their title on the frame. */
QGroupBox {
    background-color: #ffffff;
    border: 1px solid #c9d5e3;
    border-radius: 6px;
    margin-top: 7px;
}

QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 10px;
    padding: 0 4px;
    color: #2a5f9f;
}

QPushButton {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,
                                      stop: 0 #ffffff, stop: 1 #e8eef6);
    border: 1px solid #a9bcd3;
    border-radius: 5px;
    padding: 2px 6px;
}

QPushButton:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,
                                      stop: 0 #f4f9ff, stop: 1 #dbe8f7);
    border-color: #3f7fcf;
}

QPushButton:pressed {
    background-color: #cfdff3;
    border-color: #2a5f9f;
}

QPushButton:default {
    border: 1px solid #2a5f9f;
}

QPushButton:focus {
    border-color: #3f7fcf;
}

QPushButton:disabled {
    background-color: #eef1f5;
    border-color: #d3dae3;
    color: #9aa6b4;
}

QLineEdit {
    background-color: #ffffff;
    border: 1px solid #b7c6d8;
    border-radius: 4px;
    padding: 1px 4px;
}

QLineEdit:hover {
    border-color: #7fa4d3;
}

QLineEdit:focus {
    border-color: #3f7fcf;
}

QLineEdit:read-only {
    background-color: #f1f4f8;
}

QLineEdit:disabled {
    background-color: #eef1f5;
    color: #9aa6b4;
}

/* The message list. */
QTreeView {
    background-color: #ffffff;
    alternate-background-color: #f6f9fc;
    border: 1px solid #c9d5e3;
    border-radius: 4px;
    outline: 0;
}

QTreeView::item {
    padding: 2px 0;
}

QTreeView::item:hover {
    background-color: #e6eff9;
}

QTreeView::item:selected {
    background-color: #3f7fcf;
    color: #ffffff;
}

QTreeView::item:selected:!active {
    background-color: #c7d9ef;
    color: #1f2d3d;
}

QHeaderView::section {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,
                                      stop: 0 #f8fafd, stop: 1 #e4ebf4);
    color: #2d3e52;
    border: none;
    border-right: 1px solid #d2dce8;
    border-bottom: 1px solid #c2cfdf;
    padding: 4px 6px;
    font-weight: bold;
}

QHeaderView::section:hover {
    background-color: #e1ebf7;
}

QRadioButton {
    spacing: 6px;
    background: transparent;
}

QRadioButton::indicator {
    width: 13px;
    height: 13px;
    border-radius: 7px;
    border: 1px solid #8ea4bf;
    background-color: #ffffff;
}

QRadioButton::indicator:hover {
    border-color: #3f7fcf;
}

QRadioButton::indicator:checked {
    border: 1px solid #2a5f9f;
    background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                      stop: 0 #3f7fcf, stop: 0.45 #3f7fcf,
                                      stop: 0.55 #ffffff, stop: 1 #ffffff);
}

QRadioButton:disabled {
    color: #9aa6b4;
}

QCheckBox {
    spacing: 6px;
    background: transparent;
}

QProgressBar {
    border: 1px solid #b7c6d8;
    border-radius: 4px;
    background-color: #ffffff;
    text-align: center;
}

QProgressBar::chunk {
    background-color: #3f7fcf;
    border-radius: 3px;
}

QStatusBar {
    background-color: #e7edf5;
    border-top: 1px solid #ccd7e4;
}
