// An owned reference to a Python object: released when the holder goes. Used only on the Python
// host's worker thread.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

class CPyRef {
public:
    CPyRef() = default;
    // Takes over a new reference (null allowed).
    explicit CPyRef(PyObject* owned) : m_object(owned) {}
    // Takes a new reference of a borrowed one.
    static CPyRef Borrow(PyObject* borrowed) {
        Py_XINCREF(borrowed);
        return CPyRef(borrowed);
    }
    CPyRef(const CPyRef& other) : m_object(other.m_object) { Py_XINCREF(m_object); }
    CPyRef(CPyRef&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    CPyRef& operator=(CPyRef other) noexcept {
        PyObject* old = m_object;
        m_object = other.m_object;
        other.m_object = old;
        return *this;
    }
    ~CPyRef() { Py_XDECREF(m_object); }

    PyObject* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    PyObject* release() {
        PyObject* o = m_object;
        m_object = nullptr;
        return o;
    }

private:
    PyObject* m_object = nullptr;
};
