// Matrices, vectors and the DFT model files built on them: the stream forms as read from memory
// and from a file stream, the whole model file, and its header as the model list reads it.
#include <sstream>

#include "desktop/calc/dft_model.h"
#include "desktop/calc/num_matrix.h"
#include "fuzz_support.h"
#include "linklib/numvector.h"

using qvxfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CInput input(data, size);
    const uint8_t kind = input.U8();
    const std::vector<uint8_t> bytes = input.Rest();
    switch (kind % 5) {
        case 0: {
            qvx::CByteReader in(bytes);
            qvx::CNumMatrix<double> m;
            if (m.Read(in)) {
                qvx::CByteWriter out;
                m.Write(out);
                Check(out.Size() <= bytes.size(), "a matrix wrote more than it read");
            }
            break;
        }
        case 1: {
            qvx::CByteReader in(bytes);
            CNumVector<double> v;
            if (v.Read(in)) {
                qvx::CByteWriter out;
                v.Write(out);
                Check(out.Size() == v.GetStreamSize(), "vector size is not what it writes");
            }
            break;
        }
        case 2: {
            std::istringstream is(std::string(bytes.begin(), bytes.end()));
            CNumVector<float> v;
            v.Read(is);
            break;
        }
        case 3: {
            qvx::CDFTModel model;
            if (model.ReadFromBytes(bytes)) {
                Check(model.m_status == qvx::CDFTModel::eReady, "a read model is not ready");
                model.IsValid();
            }
            break;
        }
        case 4: {
            const std::string path = qvxfuzz::CScratch::Get().File("fuzz.dft");
            qvxfuzz::WriteFile(path, bytes.data(), bytes.size());
            qvx::CDFTModel::ReadHeader(path);
            qvx::CDFTModel model(path);
            break;
        }
    }
    return 0;
}
