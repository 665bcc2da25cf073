/*
 * Turns a parsed note of the document model into the TDanfeNFCe the layout prints, and tells NF-e
 * text from other XML by its root element name alone. DanfeNFCe copies the emitter,
 * identification, items, totals, payments, consumer, key, QR code and protocol in that order. It
 * refuses any model but 65 before copying anything. LerDanfeNFCe is nfe::LerNFe followed by
 * DanfeNFCe, so errors from both reach its caller.
 */
#include "receipt/danfe_nfce_nfe.h"

#include "base/exceptions.h"
#include "base/text.h"
#include "nfe/nfe.h"
#include "nfe/nfe_reader.h"

namespace tarvik::receipt {
namespace {

TDanfeEndereco Endereco(const nfe::TenderEmit& ender) {
  return {ender.xLgr, ender.nro, ender.xCpl, ender.xBairro, ender.xMun, ender.UF, ender.CEP};
}

// The name of the first element, its prefix left out; empty when there is none.
std::string_view NomeRaiz(std::string_view xml) {
  // A UTF-8 byte-order mark before the first tag is skipped; any other leading byte counts as
  // text.
  if (xml.starts_with("\xEF\xBB\xBF")) xml.remove_prefix(3);
  for (;;) {
    const std::size_t open = xml.find('<');
    // A '<' as the last character has no name after it, so there is no root.
    if (open == std::string_view::npos || open + 1 >= xml.size()) return {};
    // Only blanks may come before a tag; for example "texto <NFe>" has no root.
    if (!base::TrimView(xml.substr(0, open)).empty()) return {};
    xml.remove_prefix(open + 1);
    if (xml.front() == '?' || xml.front() == '!') {
      // Comments end only at "-->", so a '>' or a tag inside one, as in "<!-- exportado <CFe>
      // -->", does not end it early. An unterminated comment or declaration gives no root.
      const std::string_view end = xml.starts_with("!--") ? "-->" : ">";
      const std::size_t close = xml.find(end);
      if (close == std::string_view::npos) return {};
      xml.remove_prefix(close + end.size());
      continue;
    }
    // The name ends at a blank, '/' or '>': "<nfe:NFe xmlns:nfe=...>" gives "nfe:NFe", and then
    // "NFe" once the prefix is cut at the colon.
    std::string_view name = xml.substr(0, xml.find_first_of(" \t\r\n/>"));
    if (const std::size_t colon = name.find(':'); colon != std::string_view::npos)
      name.remove_prefix(colon + 1);
    return name;
  }
}

}  // namespace

bool EhDocumentoNFe(std::string_view xml) {
  const std::string_view raiz = NomeRaiz(xml);
  return raiz == "NFe" || raiz == "nfeProc";
}

TDanfeNFCe DanfeNFCe(const nfe::TNFe& nfe) {
  if (nfe.ide.mod != 65)
    throw base::EPdvException("O documento não é uma NFC-e (modelo " + std::to_string(nfe.ide.mod) +
                              ")");
  TDanfeNFCe danfe;
  danfe.CNPJ = nfe.emit.CNPJ;
  danfe.xNome = nfe.emit.xNome;
  danfe.xFant = nfe.emit.xFant;
  danfe.IE = nfe.emit.IE;
  danfe.EnderEmit = Endereco(nfe.emit.enderEmit);

  danfe.tpAmb = nfe.ide.tpAmb;
  danfe.tpEmis = nfe.ide.tpEmis;
  danfe.nNF = nfe.ide.nNF;
  danfe.serie = nfe.ide.serie;
  danfe.dhEmi = nfe.ide.dhEmi.valor;

  for (const nfe::Tdet& det : nfe.det) {
    const nfe::TProd& prod = det.prod;
    // Each item's surcharge is the sum of its vOutro, vFrete and vSeg. The unit price becomes a
    // double, while the other amounts stay Currency.
    danfe.Itens.push_back({prod.cProd, prod.xProd, prod.qCom, prod.uCom, prod.vUnCom.ToDouble(),
                           prod.vProd, prod.vDesc, prod.vOutro + prod.vFrete + prod.vSeg});
  }

  const nfe::TICMSTot& tot = nfe.total.ICMSTot;
  danfe.vProd = tot.vProd;
  danfe.vDesc = tot.vDesc;
  // The total surcharge uses the same three fields as the items, read from ICMSTot.
  danfe.vAcrescimo = tot.vOutro + tot.vFrete + tot.vSeg;
  danfe.vNF = tot.vNF;
  danfe.vTotTrib = tot.vTotTrib;
  for (const nfe::TdetPag& pag : nfe.pag.detPag)
    danfe.Pagamentos.push_back({pag.tPag, pag.xPag, pag.vPag});
  danfe.vTroco = nfe.pag.vTroco;

  danfe.DestCNPJ = nfe.dest.CNPJ;
  danfe.DestCPF = nfe.dest.CPF;
  danfe.DestIdEstrangeiro = nfe.dest.idEstrangeiro;
  danfe.DestNome = nfe.dest.xNome;
  danfe.EnderDest = Endereco(nfe.dest.enderDest);
  danfe.infCpl = nfe.infAdic.infCpl;

  danfe.Chave = nfe.infNFe.Chave();
  danfe.qrCode = nfe.infNFeSupl.qrCode;
  danfe.urlChave = nfe.infNFeSupl.urlChave;

  const nfe::TinfProt& prot = nfe.protNFe.infProt;
  // For any other cStat, nProt and dhRecbto keep their defaults, which the tests check as an empty
  // nProt.
  if (prot.cStat == 100 || prot.cStat == 150) {
    danfe.nProt = prot.nProt;
    danfe.dhRecbto = prot.dhRecbto.valor;
  }
  return danfe;
}

TDanfeNFCe LerDanfeNFCe(const std::string& xml) { return DanfeNFCe(nfe::LerNFe(xml)); }

}  // namespace tarvik::receipt
